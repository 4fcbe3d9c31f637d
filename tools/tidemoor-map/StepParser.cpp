/*
 * Turns one command-line option, with the argument after it, into a Step value, touching neither
 * picture nor file. ParseStep matches the option, splits its argument at the commas and hands the
 * parts on as text; decimal numbers go through ParseInt, which holds them to its caller's bounds.
 * The small parsers report failure as an empty optional or a null pointer, and the step parsers
 * put the reason into error. Nothing is kept between calls, and whether a point lies on the
 * picture is not decided here.
 */
#include "StepParser.h"

#include "model/editing/WaveShape.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <sstream>
#include <vector>

namespace tidemoor::maptool {

namespace {

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a plain char beyond ASCII
    // can be negative, hence the cast through unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty parts are kept, so callers can rely on the count: "1,,2" gives three parts, the middle one
// empty. An empty text gives none.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(part);
    // std::getline yields nothing after a final comma, so the empty last part is added by hand:
    // "5,6," is three parts and fails where two are wanted.
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

// A whole decimal number within the bounds, nothing else around it.
std::optional<std::int64_t> ParseInt(const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars reads a minus sign but not a plus, so a leading plus is stepped over first.
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr short of end means trailing characters, as in "12px"; a number too large for 64 bits
    // comes back in ec. Both bounds are inclusive.
    if (ec != std::errc() || ptr != end || begin == end || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseCoordinate(const std::string& text) {
    // With these bounds the cast below cannot lose anything. Negative coordinates pass.
    const auto v = ParseInt(text, std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    return static_cast<std::int32_t>(*v);
}

// "ne" for "North-East": the first letter of each part of the name.
std::string ShortName(const WaveDirection& d) {
    const std::string name = Lower(std::string(d.name));
    std::string initials;
    // In "north-east" the letters kept are those at 0 and at 6, after the hyphen.
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i == 0 || name[i - 1] == '-')
            initials += name[i];
    return initials;
}

// A colour written rrggbb.
std::optional<TColor> ParseHexColor(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    // Exactly six digits are asked for, so "fff" is refused and the value fits in 24 bits.
    if (text.size() != 6 || ec != std::errc() || ptr != end)
        return std::nullopt;
    // Each cast keeps the low byte: 1e90ff shifted right by 8 is 1e90, which leaves 90 for green.
    return MakeColor(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
}

std::optional<Step> ParseCleanWith(const std::vector<std::string>& parts, std::string& error) {
    // The count is tested before any part is indexed; a wrong count leaves all three values empty
    // and ends in the same error as a bad colour.
    const auto water = parts.size() == 3 ? ParseHexColor(parts[0]) : std::nullopt;
    const auto land = parts.size() == 3 ? ParseHexColor(parts[1]) : std::nullopt;
    const auto tolerance =
        parts.size() == 3 ? ParseInt(parts[2], 0, kMaxCleanTolerance) : std::nullopt;
    if (!water || !land || !tolerance) {
        error = "--clean-with takes WATER,LAND,TOLERANCE (colours as rrggbb, 0 to " +
                std::to_string(kMaxCleanTolerance) + ")";
        return std::nullopt;
    }
    return Clean{CleanSettings{*water, *land, int(*tolerance)}};
}

std::optional<Step> ParseFill(const std::vector<std::string>& parts, std::string& error) {
    const bool shaped = parts.size() == 3 || parts.size() == 4;
    const std::string kind = shaped ? Lower(parts[0]) : std::string();
    const auto x = shaped ? ParseCoordinate(parts[1]) : std::nullopt;
    const auto y = shaped ? ParseCoordinate(parts[2]) : std::nullopt;
    const auto tolerance =
        parts.size() == 4 ? ParseInt(parts[3], 0, kMaxCleanTolerance) : std::nullopt;
    // An empty tolerance means either "not given" or "not valid", and the count tells which:
    // "water,5,5" passes, "water,5,5,x" fails.
    if ((kind != "water" && kind != "land") || !x || !y || (parts.size() == 4 && !tolerance)) {
        error = "--fill takes water|land,X,Y[,TOLERANCE] (TOLERANCE 0 to " +
                std::to_string(kMaxCleanTolerance) + ")";
        return std::nullopt;
    }
    Fill fill{kind == "water" ? CleanKind::Water : CleanKind::Land, {*x, *y}, std::nullopt};
    if (tolerance)
        fill.tolerance = int(*tolerance);
    return fill;
}

} // namespace

const WaveDirection* ParseDirection(const std::string& text) {
    // A number outside the range falls through to the names, matches none and ends as nullptr.
    if (const auto index = ParseInt(text, 0, kDirectionCount - 1))
        return FindWaveDirection(static_cast<int>(*index));
    const std::string wanted = Lower(text);
    for (const WaveDirection& d : kWaveDirections)
        if (Lower(std::string(d.name)) == wanted || ShortName(d) == wanted)
            return &d;
    return nullptr;
}

std::optional<Step> ParseStep(const std::string& option, const std::string* argument,
                              bool& usedArgument, std::string& error) {
    usedArgument = false;
    if (option == "--erase-last")
        return EraseLast{};
    if (option == "--blue-water")
        return BlueWater{};
    if (option == "--clean")
        return Clean{};
    const bool quick = option == "--wave";
    const bool removal = option == "--remove-wave";
    const bool cleanWith = option == "--clean-with";
    const bool fill = option == "--fill";
    // Checked before the argument, so a misspelt option at the end of the line is called unknown,
    // not short of an argument. Past this point, an option with none of the four flags set is
    // --custom-wave.
    if (!quick && !removal && !cleanWith && !fill && option != "--custom-wave") {
        error = "unknown step " + option;
        return std::nullopt;
    }
    if (argument == nullptr) {
        error = option + " needs an argument";
        return std::nullopt;
    }
    // The caller skips the next argument when this is true, so it is set only for options that
    // take one.
    usedArgument = true;
    const std::vector<std::string> parts = SplitCommas(*argument);
    if (cleanWith)
        return ParseCleanWith(parts, error);
    if (fill)
        return ParseFill(parts, error);
    if (removal) {
        const auto x = parts.size() == 2 ? ParseCoordinate(parts[0]) : std::nullopt;
        const auto y = parts.size() == 2 ? ParseCoordinate(parts[1]) : std::nullopt;
        if (!x || !y) {
            error = option + " takes X,Y";
            return std::nullopt;
        }
        return RemoveWave{{*x, *y}};
    }
    const std::size_t wanted = quick ? 4 : 5;
    // The exact count makes every parts index below valid.
    if (parts.size() != wanted) {
        error = option + (quick ? " takes DIR,LENGTH,X,Y" : " takes DIR,X1,Y1,X2,Y2");
        return std::nullopt;
    }
    const WaveDirection* direction = ParseDirection(parts[0]);
    if (direction == nullptr) {
        error = "unknown direction " + parts[0];
        return std::nullopt;
    }
    if (quick) {
        const auto length = ParseInt(parts[1], kMinWaveLength, kMaxWaveLength);
        const auto x = ParseCoordinate(parts[2]);
        const auto y = ParseCoordinate(parts[3]);
        if (!length) {
            error = "wave length " + parts[1] + " is not a number from " +
                    std::to_string(kMinWaveLength) + " to " + std::to_string(kMaxWaveLength);
            return std::nullopt;
        }
        if (!x || !y) {
            error = "bad point in " + *argument;
            return std::nullopt;
        }
        return QuickWave{direction, static_cast<int>(*length), {*x, *y}};
    }
    const auto x1 = ParseCoordinate(parts[1]);
    const auto y1 = ParseCoordinate(parts[2]);
    const auto x2 = ParseCoordinate(parts[3]);
    const auto y2 = ParseCoordinate(parts[4]);
    if (!x1 || !y1 || !x2 || !y2) {
        error = "bad point in " + *argument;
        return std::nullopt;
    }
    return CustomWave{direction, {*x1, *y1}, {*x2, *y2}};
}

} // namespace tidemoor::maptool
