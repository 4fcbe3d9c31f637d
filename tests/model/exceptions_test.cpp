/*
 * Checks the text shown for an error and the exception that carries it. A period is added only
 * when the last character's code lies above that of the period, and an empty message stays empty.
 */
#include "model/core/Exceptions.h"

#include <gtest/gtest.h>

#include <string>

namespace tidemoor {
namespace {

TEST(WithErrorPeriod, AddsAPeriodOnlyAfterCharactersAboveThePeriod) {
    struct Case {
        std::string message;
        std::string shown;
    };
    // The period is 0x2E, so letters, digits and '?' (0x3F) gain one, while '!' (0x21), ')'
    // (0x29), a space and a newline do not.
    const Case cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Cannot open file /tmp/a.bmp", "Cannot open file /tmp/a.bmp."},
        {"Stream read error.", "Stream read error."},
        {"", ""},
        {"ends in slash/", "ends in slash/."}, // 0x2F, just above
        {"ends in dash-", "ends in dash-"},    // 0x2D, just below
        {"ends in comma,", "ends in comma,"},
        {"Wave added!", "Wave added!"},
        {"question?", "question?."},
        {"code 7", "code 7."},
        {"(note)", "(note)"},
        {"trailing space ", "trailing space "},
        {"a line\n", "a line\n"},
        // The last byte of a UTF-8 sequence lies above any ASCII character.
        {"Cannot open file /tmp/caf\xC3\xA9", "Cannot open file /tmp/caf\xC3\xA9."},
        {"\x7F", "\x7F."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithErrorPeriod(c.message), c.shown) << c.message;
}

TEST(Exception, CarriesItsKindBesideItsText) {
    const Exception e(ErrorKind::CannotCreate, "Cannot create file /x/y.bmp");
    EXPECT_EQ(e.Kind(), ErrorKind::CannotCreate);
    EXPECT_EQ(e.Message(), "Cannot create file /x/y.bmp");
    EXPECT_STREQ(e.what(), "Cannot create file /x/y.bmp");

    const EAbort abort;
    // Read through a base reference, so the kind and text must survive when a handler catches the
    // general type.
    const Exception& asBase = abort;
    EXPECT_EQ(asBase.Kind(), ErrorKind::Aborted);
    EXPECT_EQ(asBase.Message(), "Operation aborted");
}

} // namespace
} // namespace tidemoor
