/*
 * Turns an editor's undo history into framed records with a digest each, and reads them back. For
 * a step or move, Fields gathers the small values first, because the payload's length stands in
 * the record's head; FrameOut then sends head, payload and digest in order. The base goes through
 * JournalBaseOut with positioned writes instead, called as Head, Pixels until the picture is
 * through, then End. On the way back FileIn bounds each read by the file and PayloadIn by the
 * record, while ReadJournal walks from record to record and stops at the first that is not whole.
 * Payloads carry no field tags, so each reading function must take its fields in exactly the order
 * the writing one puts them.
 */
#include "model/journal/JournalRecords.h"

#include "model/codecs/ByteSource.h"
#include "model/core/Exceptions.h"
#include "model/core/FullIo.h"
#include "model/core/LittleEndian.h"
#include "model/files/ByteDigest.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

constexpr std::uint8_t kMarker[4] = {'J', 'R', 'E', 'C'};
// 4 + 1 + 8 bytes. With the digest, a record without a payload would take 21 bytes, and a move,
// whose payload is one 32-bit index, takes 25.
constexpr std::size_t kHeadBytes = 13;  // marker, kind, length
constexpr std::size_t kDigestBytes = 8; // after the payload
constexpr std::size_t kSettleBytes = 8; // after a base's pixels
// One mebibyte bounds the memory used at a time: it is the size of the write buffer, of the pieces
// a payload is streamed in and of the blocks searched for markers.
constexpr std::size_t kBufferBytes = std::size_t(1) << 20;
// Texts and names longer than this are not the editor's own.
constexpr std::uint32_t kMaxText = 4096;
// After a damaged record, at most this much is read to count the steps beyond it.
constexpr std::uint64_t kMaxCountingBytes = std::uint64_t(256) << 20;

[[noreturn]] void ThrowWriteFailure(int error) {
    throw Exception(ErrorKind::WriteError,
                    std::string("Cannot write the recovery journal: ") + SystemReason(error));
}

// Anything short of n bytes is a failure, so a caller that gets control back knows its bytes were
// all handed to the system.
void WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
    if (const IoResult r = WriteFull(fd, p, n); r.done < n)
        ThrowWriteFailure(r.error);
}

// The little-endian fields of a payload, gathered before they are written.
class Fields {
public:
    Fields() { bytes_.reserve(kFieldsBytes); }
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U32(std::uint32_t v) {
        std::uint8_t b[4];
        StoreU32(b, v);
        bytes_.insert(bytes_.end(), b, b + 4);
    }
    // Negative values go out as their two's complement, -1 as FF FF FF FF, and PayloadIn::I32
    // turns them back the same way.
    void I32(std::int32_t v) { U32(std::uint32_t(v)); }
    // The low half goes first, so the eight bytes are one little-endian number as LoadU64 reads
    // it: 0x100000002 is stored as 02 00 00 00 01 00 00 00.
    void U64(std::uint64_t v) {
        U32(std::uint32_t(v));
        U32(std::uint32_t(v >> 32));
    }
    // A longer text is cut to kMaxText bytes, since PayloadIn::Text refuses a greater length and
    // the whole record would then count as damaged.
    void Text(const std::string& text) {
        const std::size_t n = std::min<std::size_t>(text.size(), kMaxText);
        U32(std::uint32_t(n));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + std::ptrdiff_t(n));
    }
    void Seg(const Segment& s) {
        I32(s.start.x);
        I32(s.start.y);
        I32(s.end.x);
        I32(s.end.y);
    }
    void Memory(const WaveMemory& m) {
        Seg(m.lastWave);
        U8(m.canErase ? 1 : 0);
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    // Room for every payload but a long text, taken at once rather than in small steps (growing
    // from nothing a byte at a time, GCC 12 at -O3 takes the vector's growth for an overflow).
    static constexpr std::size_t kFieldsBytes = 256;
    std::vector<std::uint8_t> bytes_;
};

// One record on its way to the file: the head, the payload in pieces, the digest.
class FrameOut {
public:
    // The length is promised before any payload is seen; Put and End hold the caller to it. The
    // digest starts at the kind, leaving out the marker, and PayloadIn's constructor must start
    // the same way or no record would pass.
    FrameOut(int fd, JournalKind kind, std::uint64_t length) : fd_(fd), left_(length) {
        std::uint8_t head[kHeadBytes];
        std::memcpy(head, kMarker, 4);
        head[4] = std::uint8_t(kind);
        StoreU64(head + 5, length);
        buffer_.assign(head, head + kHeadBytes);
        digest_.Add(head + 4, kHeadBytes - 4);
    }
    void Put(const std::uint8_t* p, std::size_t n) {
        if (n > left_)
            throw std::logic_error("journal record longer than announced");
        left_ -= n;
        digest_.Add(p, n);
        Raw(p, n);
    }
    // Must be called for every record: what is still buffered reaches the file only here, and
    // there is no destructor to do it. The digest goes through Raw rather than Put, as it is
    // neither part of the announced length nor of itself.
    void End() {
        if (left_ != 0)
            throw std::logic_error("journal record shorter than announced");
        std::uint8_t digest[kDigestBytes];
        StoreU64(digest, digest_.Value());
        Raw(digest, kDigestBytes);
        WriteAll(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    // Small pieces gather and big ones pass by the buffer uncopied. With 73 bytes of head and
    // fields waiting, a 1 MiB piece no longer fits: the 73 bytes are written, then the piece
    // straight from p, and the buffer is empty for what follows. The waiting bytes must go first
    // to keep the order.
    void Raw(const std::uint8_t* p, std::size_t n) {
        if (buffer_.size() + n <= kBufferBytes) {
            buffer_.insert(buffer_.end(), p, p + n);
            return;
        }
        WriteAll(fd_, buffer_.data(), buffer_.size());
        buffer_.clear();
        if (n >= kBufferBytes)
            WriteAll(fd_, p, n);
        else
            buffer_.insert(buffer_.end(), p, p + n);
    }

    int fd_;
    std::uint64_t left_;
    ByteDigest digest_;
    std::vector<std::uint8_t> buffer_;
};

// Only the format is put here; the pixels follow separately. Without a picture the single 0 byte
// is all, and ReadPicture then expects no format fields either.
void PictureFields(Fields& f, const RasterImage* picture) {
    f.U8(picture ? 1 : 0);
    if (!picture)
        return;
    f.I32(picture->Width());
    f.I32(picture->Height());
    f.U8(std::uint8_t(picture->BitsPerPixel()));
    f.U8(picture->Order() == RowOrder::TopDown ? 1 : 0);
    f.U32(picture->Masks().red);
    f.U32(picture->Masks().green);
    f.U32(picture->Masks().blue);
    f.U32(std::uint32_t(picture->ColorTable().size()));
    for (TColor c : picture->ColorTable())
        f.U32(std::uint32_t(c));
    const IndexedOrigin* origin = picture->Origin();
    f.U8(origin ? 1 : 0);
    if (origin) {
        f.U8(std::uint8_t(origin->bitsPerPixel));
        f.U32(std::uint32_t(origin->table.size()));
        for (TColor c : origin->table)
            f.U32(std::uint32_t(c));
    }
}

// The file read as outside input: every read is checked, nothing is read past the end.
class FileIn {
public:
    explicit FileIn(int fd, std::stop_token stop = {}) : fd_(fd), stop_(std::move(stop)) {
        // The size is taken once, so bytes appended later are not seen by this reader. A failed
        // fstat gives size 0, and the file then reads as empty.
        struct stat st {};
        size_ = ::fstat(fd, &st) == 0 && st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    }
    std::uint64_t Size() const { return size_; }
    bool Read(std::uint64_t at, void* out, std::size_t n) const {
        // Comparing n with what is left avoids the sum at + n, which could wrap for a damaged
        // length; at is checked first so that the subtraction cannot wrap either. In a file of 100
        // bytes, 8 bytes at 95 are refused because only 5 are left. A requested stop looks to
        // callers just like the end of the file.
        return at <= size_ && n <= size_ - at && !stop_.stop_requested() &&
               ReadFullAt(fd_, out, n, at).done == n;
    }

private:
    int fd_;
    std::stop_token stop_;
    std::uint64_t size_ = 0;
};

// A record's payload read in order, digested as it goes; each read fails past its end.
class PayloadIn {
public:
    PayloadIn(const FileIn& file, std::uint64_t at, std::uint64_t length, const std::uint8_t* head)
        : file_(file), at_(at), left_(length) {
        digest_.Add(head + 4, kHeadBytes - 4);
    }
    std::uint64_t Left() const { return left_; }
    bool Bytes(void* out, std::size_t n) {
        // A failed read leaves the position, the count and the digest where they were, though out
        // may already hold some of the bytes.
        if (n > left_ || !file_.Read(at_, out, n))
            return false;
        digest_.Add(static_cast<const std::uint8_t*>(out), n);
        at_ += n;
        left_ -= n;
        return true;
    }
    bool U8(std::uint8_t& v) { return Bytes(&v, 1); }
    bool U32(std::uint32_t& v) {
        std::uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        v = LoadU32(b);
        return true;
    }
    bool I32(std::int32_t& v) {
        std::uint32_t u = 0;
        const bool ok = U32(u);
        v = std::int32_t(u);
        return ok;
    }
    bool U64(std::uint64_t& v) {
        std::uint8_t b[8];
        if (!Bytes(b, 8))
            return false;
        v = LoadU64(b);
        return true;
    }
    bool Text(std::string& text) {
        std::uint32_t n = 0;
        // The length is checked before the resize, so a damaged count cannot ask for gigabytes.
        if (!U32(n) || n > kMaxText)
            return false;
        text.resize(n);
        return Bytes(text.data(), n);
    }
    bool Seg(Segment& s) {
        return I32(s.start.x) && I32(s.start.y) && I32(s.end.x) && I32(s.end.y);
    }
    bool Memory(WaveMemory& m) {
        std::uint8_t erase = 0;
        if (!Seg(m.lastWave) || !U8(erase) || erase > 1)
            return false;
        m.canErase = erase == 1;
        return true;
    }
    // Passes the next n bytes to take (when given) a piece at a time.
    template <typename Take> bool Stream(std::uint64_t n, Take&& take) {
        // Take gets its bytes before the record's digest has been compared. Whatever it builds
        // from them is provisional until Sealed returns true, and has to be dropped otherwise.
        std::vector<std::uint8_t> piece;
        while (n > 0) {
            const std::size_t size = std::size_t(std::min<std::uint64_t>(n, kBufferBytes));
            piece.resize(size);
            if (!Bytes(piece.data(), size))
                return false;
            take(piece.data(), size);
            n -= size;
        }
        return true;
    }
    // The payload is read whole and its digest is the one stored after it.
    bool Sealed() {
        // Bytes left over fail the check too, so a payload longer than its fields is not accepted.
        // The stored digest is read through file_, since it lies beyond the payload and must not
        // be digested itself.
        std::uint8_t stored[kDigestBytes];
        return left_ == 0 && file_.Read(at_, stored, kDigestBytes) &&
               LoadU64(stored) == digest_.Value();
    }

private:
    const FileIn& file_;
    std::uint64_t at_;
    std::uint64_t left_;
    ByteDigest digest_;
};

bool ReadTable(PayloadIn& in, std::uint32_t limit, std::vector<TColor>& table) {
    std::uint32_t n = 0;
    if (!in.U32(n) || n > limit)
        return false;
    table.resize(n);
    for (TColor& c : table) {
        std::uint32_t value = 0;
        if (!in.U32(value))
            return false;
        c = TColor(value);
    }
    return true;
}

// True with picture still empty means there was none, or that keep is false. The settle count, if
// there is one, is left unread for ReadBase.
bool ReadPicture(PayloadIn& in, bool keep, std::optional<RasterImage>& picture) {
    std::uint8_t has = 0;
    if (!in.U8(has) || has > 1)
        return false;
    // A base written by an earlier build ends with its pixels; one of now with its settle count.
    const auto endsRight = [&](std::uint64_t pixels) {
        // An exact match ties the format to the record's length before the pixels are allocated:
        // for 30000 pixel bytes, 30000 or 30008 must be left, and nothing between.
        return in.Left() == pixels || in.Left() == pixels + kSettleBytes;
    };
    if (has == 0)
        return endsRight(0);
    std::int32_t width = 0, height = 0;
    std::uint8_t bits = 0, order = 0, hasOrigin = 0;
    ChannelMasks masks;
    std::vector<TColor> table;
    if (!in.I32(width) || !in.I32(height) || !in.U8(bits) || !in.U8(order) || order > 1 ||
        !in.U32(masks.red) || !in.U32(masks.green) || !in.U32(masks.blue) ||
        !ReadTable(in, 256, table) || !in.U8(hasOrigin) || hasOrigin > 1)
        return false;
    std::shared_ptr<IndexedOrigin> origin;
    if (hasOrigin == 1) {
        origin = std::make_shared<IndexedOrigin>();
        std::uint8_t originBits = 0;
        if (!in.U8(originBits) || (originBits != 1 && originBits != 4 && originBits != 8) ||
            !ReadTable(in, 256, origin->table))
            return false;
        origin->bitsPerPixel = originBits;
    }
    // A 0 x 0 picture (the view's before any import) passes; any other is checked as an
    // imported one is, before its pixels are allocated.
    if (width < 0 || height < 0 || !RasterImage::IsSupportedDepth(bits))
        return false;
    if (width != 0 || height != 0) {
        try {
            CheckPictureSize(width, height, bits, RasterImage::kMaxPixelBytes);
        } catch (const Exception&) {
            return false;
        }
    }
    const std::uint64_t bytes = RasterImage::StrideFor(width, bits) * std::uint64_t(height);
    if (!endsRight(bytes))
        return false;
    // Pixels that are not kept are still read through: the digest covers them, and the settle
    // count stands behind them.
    if (!keep)
        return in.Stream(bytes, [](const std::uint8_t*, std::size_t) {});
    try {
        picture.emplace(width, height, bits, std::move(table), masks,
                        order == 1 ? RowOrder::TopDown : RowOrder::BottomUp);
    } catch (const std::exception&) {
        return false;
    }
    if (!in.Bytes(picture->Bytes().data(), std::size_t(bytes)))
        return false;
    picture->SetOrigin(std::move(origin));
    return true;
}

// settle: how many records after the base its picture needs (JournalBaseOut::End).
bool ReadBase(PayloadIn& in, bool keep, JournalContents& out, std::uint64_t& settle) {
    std::uint64_t time = 0;
    if (!in.U64(time) || !in.Text(out.base.name) || !in.I32(out.base.imported.width) ||
        !in.I32(out.base.imported.height) || !in.Memory(out.base.memory))
        return false;
    out.base.time = std::int64_t(time);
    settle = 0;
    // After ReadPicture exactly 0 or 8 bytes are left. With 0 the settle count stays 0, which asks
    // for no records after the base.
    return ReadPicture(in, keep, out.picture) && (in.Left() == 0 || in.U64(settle));
}

bool ReadStep(PayloadIn& in, bool keep, std::size_t stepMemory, EditRecord& step) {
    std::uint8_t hasWave = 0;
    if (!in.Text(step.text) || !in.I32(step.box.left) || !in.I32(step.box.top) ||
        !in.I32(step.box.right) || !in.I32(step.box.bottom) || !in.Memory(step.before) ||
        !in.Memory(step.after) || !in.U8(hasWave) || hasWave > 1)
        return false;
    if (hasWave == 1) {
        PlacedWave wave;
        // The ranges are checked here because the digest only shows that the bytes are those
        // written, not that the values make a wave: directions run from 0 to 7 and a length is at
        // least 1.
        if (!in.Seg(wave.path) || !in.I32(wave.direction) || !in.I32(wave.length) ||
            wave.direction < 0 || wave.direction > 7 || wave.length < 1)
            return false;
        step.wave = wave;
    }
    std::uint64_t size = 0;
    // The pixel records must fill the rest of the payload exactly; otherwise the fields and the
    // frame disagree about where the record ends.
    if (!in.U64(size) || size != in.Left())
        return false;
    if (!keep)
        return in.Stream(size, [](const std::uint8_t*, std::size_t) {});
    try {
        auto store = std::make_shared<StepStore>(stepMemory);
        if (!in.Stream(size, [&](const std::uint8_t* p, std::size_t n) { store->Append(p, n); }))
            return false;
        // The store is finished after its last Append and handed to the step only then, so a step
        // that failed to read has no changes rather than half of them.
        store->Finish();
        step.changes = std::move(store);
        return true;
    } catch (const std::exception&) {
        // No memory, or no temporary file for a big step: it cannot be read here.
        return false;
    }
}

struct FrameHead {
    JournalKind kind{};
    std::uint64_t length = 0;
};

// The head of the record at `at`; false when there is no whole head with a known kind and a
// payload that fits in the file.
bool ReadHead(const FileIn& file, std::uint64_t at, std::uint8_t* head, FrameHead& out) {
    if (!file.Read(at, head, kHeadBytes) || std::memcmp(head, kMarker, 4) != 0)
        return false;
    out.kind = JournalKind(head[4]);
    out.length = LoadU64(head + 5);
    // The head was read, so this cannot wrap. In a file of 100 bytes with the record at 60, room
    // is 27 and the payload may take up to 19, leaving 8 for the digest. Taking the 8 from room,
    // not adding them to length, keeps a huge damaged length from wrapping. A head refused for its
    // length still leaves its kind in out.
    const std::uint64_t room = file.Size() - at - kHeadBytes;
    return head[4] >= 1 && head[4] <= 4 && room >= kDigestBytes &&
           out.length <= room - kDigestBytes;
}

bool IsStep(JournalKind kind) {
    return kind == JournalKind::Step || kind == JournalKind::PriorStep;
}

// The whole step records after a damaged one, found by their markers and digests.
int CountStepsAfter(const FileIn& file, std::uint64_t from) {
    int count = 0;
    // Both the blocks searched and the payloads checked are charged to this. When it runs out the
    // search ends, so the count may be lower than the steps really there.
    std::uint64_t budget = kMaxCountingBytes;
    std::vector<std::uint8_t> block;
    for (std::uint64_t at = from; at + kHeadBytes + kDigestBytes <= file.Size() && budget > 0;) {
        const std::size_t size =
            std::size_t(std::min<std::uint64_t>(kBufferBytes, file.Size() - at));
        block.resize(size);
        if (!file.Read(at, block.data(), size))
            break;
        budget -= std::min<std::uint64_t>(budget, size);
        const std::uint8_t* found = nullptr;
        for (std::size_t i = 0; i + 4 <= size && !found; ++i)
            if (std::memcmp(block.data() + i, kMarker, 4) == 0)
                found = block.data() + i;
        if (!found) {
            // Three bytes are searched again, since a marker may begin in the last three of this
            // block and end in the next: a full block of 1048576 bytes moves the search on by
            // 1048573.
            at += size > 3 ? size - 3 : size;
            continue;
        }
        const std::uint64_t candidate = at + std::uint64_t(found - block.data());
        std::uint8_t head[kHeadBytes];
        FrameHead frame;
        bool whole = false;
        if (ReadHead(file, candidate, head, frame) && frame.length <= budget) {
            PayloadIn in(file, candidate + kHeadBytes, frame.length, head);
            budget -= frame.length;
            whole = in.Stream(frame.length, [](const std::uint8_t*, std::size_t) {}) && in.Sealed();
        }
        if (whole) {
            // Whole moves and bases are jumped over without being counted.
            count += IsStep(frame.kind) ? 1 : 0;
            at = candidate + kHeadBytes + frame.length + kDigestBytes;
        } else {
            // The four marker bytes may stand in pixels by chance or open a damaged record whose
            // length means nothing, so the search goes on from the next byte and not from where
            // that record claims to end.
            at = candidate + 1;
        }
    }
    return count;
}

} // namespace

void WriteJournalMagic(int fd) {
    WriteAll(fd, reinterpret_cast<const std::uint8_t*>(kJournalMagic), sizeof kJournalMagic);
}

namespace {

Fields BaseFields(const JournalBase& base, const RasterImage* picture) {
    Fields f;
    f.U64(std::uint64_t(base.time));
    f.Text(base.name);
    f.I32(base.imported.width);
    f.I32(base.imported.height);
    f.Memory(base.memory);
    PictureFields(f, picture);
    return f;
}

// Gives the error number back instead of throwing, as the noexcept pieces of JournalBaseOut need.
int PutAt(int fd, const std::uint8_t* p, std::size_t n, std::uint64_t at) noexcept {
    return WriteFullAt(fd, p, n, at).error;
}

} // namespace

JournalBaseOut::JournalBaseOut(const JournalBase& base, const RasterImage* picture) {
    const Fields f = BaseFields(base, picture);
    if (picture)
        pixelBytes_ = picture->Bytes().size();
    std::uint8_t head[kHeadBytes];
    std::memcpy(head, kMarker, 4);
    head[4] = std::uint8_t(JournalKind::Base);
    // The length is fixed before any pixel is written, so the calls of Pixels must add up to
    // pixelBytes_. The magic goes into head_ but not into the digest, being no part of the record.
    StoreU64(head + 5, f.Bytes().size() + pixelBytes_ + kSettleBytes);
    head_.resize(sizeof kJournalMagic + kHeadBytes + f.Bytes().size());
    std::memcpy(head_.data(), kJournalMagic, sizeof kJournalMagic);
    std::memcpy(head_.data() + sizeof kJournalMagic, head, kHeadBytes);
    std::memcpy(head_.data() + sizeof kJournalMagic + kHeadBytes, f.Bytes().data(),
                f.Bytes().size());
    digest_.Add(head + 4, kHeadBytes - 4);
    digest_.Add(f.Bytes().data(), f.Bytes().size());
}

std::uint64_t JournalBaseOut::Bytes() const {
    // With 80 bytes of fields and 30000 of pixels: 8 + 13 + 80 in head_, then 30000 + 8 + 8, makes
    // 30117. JournalWriter::StartAnew moves the file offset there, so steps can be appended while
    // the base is still being filled in before them.
    return head_.size() + pixelBytes_ + kSettleBytes + kDigestBytes;
}

int JournalBaseOut::Head(int fd) noexcept {
    at_ = head_.size();
    return PutAt(fd, head_.data(), head_.size(), 0);
}

int JournalBaseOut::Pixels(int fd, const std::uint8_t* p, std::size_t n) noexcept {
    // The digest goes along with the writes, so the pixels are read once.
    digest_.Add(p, n);
    const int error = PutAt(fd, p, n, at_);
    at_ += n;
    return error;
}

int JournalBaseOut::End(int fd, std::uint64_t settle) noexcept {
    std::uint8_t end[kSettleBytes + kDigestBytes];
    // The settle count is digested before the digest is taken, as it belongs to the payload. Both
    // go in one positioned write, and ReadJournal accepts the base only once they are there.
    StoreU64(end, settle);
    digest_.Add(end, kSettleBytes);
    StoreU64(end + kSettleBytes, digest_.Value());
    return PutAt(fd, end, sizeof end, at_);
}

namespace {

// A step's fields, ending with the length of its pixel records, which follow them.
Fields StepFields(const EditRecord& step) {
    // The step must have its changes. A text of 10 bytes and no wave give 14 + 16 + 17 + 17 + 1 +
    // 8 = 73 bytes; a wave adds 24.
    Fields f;
    f.Text(step.text);
    f.I32(step.box.left);
    f.I32(step.box.top);
    f.I32(step.box.right);
    f.I32(step.box.bottom);
    f.Memory(step.before);
    f.Memory(step.after);
    f.U8(step.wave ? 1 : 0);
    if (step.wave) {
        f.Seg(step.wave->path);
        f.I32(step.wave->direction);
        f.I32(step.wave->length);
    }
    f.U64(step.changes->Size());
    return f;
}

} // namespace

std::uint64_t JournalStepBytes(const EditRecord& step) {
    // Must stay the same sum as WriteJournalStep returns, since JournalWriter uses either for the
    // same total. With 73 bytes of fields and 5000 of changes it is 13 + 73 + 5000 + 8 = 5094.
    return kHeadBytes + StepFields(step).Bytes().size() + step.changes->Size() + kDigestBytes;
}

std::uint64_t WriteJournalStep(int fd, const EditRecord& step, bool prior) {
    const Fields f = StepFields(step);
    const std::uint64_t size = step.changes->Size();
    FrameOut out(fd, prior ? JournalKind::PriorStep : JournalKind::Step, f.Bytes().size() + size);
    out.Put(f.Bytes().data(), f.Bytes().size());
    StepStore::Reader reader(*step.changes);
    std::vector<std::uint8_t> piece;
    // The changes are copied a piece at a time, so a big step does not have to fit in memory. A
    // failure partway can leave a cut record in the file, which is where ReadJournal would stop.
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(left, kBufferBytes));
        piece.resize(n);
        reader.Read(piece.data(), n);
        out.Put(piece.data(), n);
        left -= n;
    }
    out.End();
    return kHeadBytes + f.Bytes().size() + size + kDigestBytes;
}

void WriteJournalMove(int fd, int index) {
    Fields f;
    f.I32(index);
    FrameOut out(fd, JournalKind::Move, f.Bytes().size());
    out.Put(f.Bytes().data(), f.Bytes().size());
    out.End();
}

JournalContents ReadJournal(int fd, bool withContents, std::size_t stepMemory,
                            std::stop_token stop) {
    JournalContents out;
    const FileIn file(fd, std::move(stop));
    char magic[sizeof kJournalMagic];
    if (!file.Read(0, magic, sizeof magic) ||
        std::memcmp(magic, kJournalMagic, sizeof magic) != 0) {
        out.problem = "not a recovery journal";
        return out;
    }
    std::uint64_t at = sizeof kJournalMagic;
    out.wholeBytes = at;
    // A step made after undoing replaces the steps beyond the position. Three steps give count 3
    // and done 3; a move to 1 sets done to 1; the next step makes both 2.
    int count = 0; // the history's steps, for checking the moves
    int done = 0;
    std::uint64_t settle = 0; // the records after the base that its picture needs
    std::uint64_t after = 0;  // the whole records after the base
    while (at < file.Size()) {
        std::uint8_t head[kHeadBytes] = {};
        FrameHead frame;
        bool whole = ReadHead(file, at, head, frame);
        // Fewer than 13 bytes are left. They are read into the zeroed head all the same, so that
        // the marker and kind can be recognised if they got that far.
        bool cut = !whole && file.Size() - at < kHeadBytes;
        if (cut)
            file.Read(at, head, std::size_t(file.Size() - at));
        if (whole) {
            PayloadIn in(file, at + kHeadBytes, frame.length, head);
            JournalEvent event;
            event.kind = frame.kind;
            switch (frame.kind) {
            case JournalKind::Base:
                whole = !out.hasBase && ReadBase(in, withContents, out, settle) && in.Sealed();
                out.hasBase = whole;
                break;
            case JournalKind::PriorStep:
            case JournalKind::Step:
                // The fields are read before Sealed, which needs the payload used up. A prior step
                // may only join at the end of the history: unlike a new step, it does not replace
                // undone ones.
                whole = out.hasBase && ReadStep(in, withContents, stepMemory, event.step) &&
                        in.Sealed() && (frame.kind == JournalKind::Step || done == count);
                if (whole) {
                    count = done + 1;
                    done = count;
                }
                break;
            case JournalKind::Move:
                whole = out.hasBase && in.I32(event.index) && in.Sealed() && event.index >= 0 &&
                        event.index <= count;
                if (whole)
                    done = event.index;
                break;
            }
            if (whole) {
                if (frame.kind != JournalKind::Base && withContents)
                    out.events.push_back(std::move(event));
                const std::uint64_t bytes = kHeadBytes + frame.length + kDigestBytes;
                if (IsStep(frame.kind)) {
                    // Every step record counts, even one that a later step replaced: three steps,
                    // a move to 1 and another step give 4 here while count is 2.
                    ++out.steps;
                    out.stepBytes += bytes;
                }
                // Moves count as well as steps, because the settle count it is compared with was
                // taken over all records journaled after the base.
                after += frame.kind != JournalKind::Base ? 1 : 0;
                at += bytes;
                // Moves on only past a record that passed its checks. JournalWriter::Adopt cuts
                // the file here and appends, so new records join directly onto whole ones.
                out.wholeBytes = at;
                continue;
            }
        } else if (std::memcmp(head, kMarker, 4) == 0 && head[4] >= 1 && head[4] <= 4) {
            // A head whose payload runs past the end: the last write was cut short.
            cut = true;
            // ReadHead sets the kind only when it got all 13 bytes; a tail of 5 to 12 bytes still
            // shows it, and the count of lost steps below needs it.
            frame.kind = JournalKind(head[4]);
        }
        // Five bytes are the marker and the kind, the least that shows a step stood here. It is
        // counted on its own, and the search starts one byte later so as not to find it again.
        const bool stepLost = out.hasBase && file.Size() - at >= 5 &&
                              std::memcmp(head, kMarker, 4) == 0 && IsStep(frame.kind);
        out.unreadSteps = (stepLost ? 1 : 0) + CountStepsAfter(file, at + 1);
        if (!out.hasBase) {
            // Nothing of a base that failed its check is taken, its picture least of all: the
            // steps after it have nothing to build on.
            out.base = {};
            out.picture.reset();
            out.problem =
                cut ? "the journal ends in the middle of the picture it began from"
                    : "the picture it began from is damaged at byte " + std::to_string(at);
        } else {
            out.problem = cut ? "the journal ends in the middle of a record"
                              : "the journal is damaged at byte " + std::to_string(at);
        }
        break;
    }
    // If the base needs 5 records and only 3 were whole, the picture goes, and the steps among
    // those 3 move from steps to unreadSteps. A settle count of 0 passes even with nothing after
    // the base.
    if (out.hasBase && after < settle) {
        // Its picture was copied while the edits of those records went on: without them it is
        // no picture the editor ever showed, and nothing after it can be restored either.
        out.hasBase = false;
        out.base = {};
        out.picture.reset();
        out.events.clear();
        out.unreadSteps += out.steps;
        out.steps = 0;
        out.problem = out.problem.empty()
                          ? "the journal ends before the picture it began from is whole"
                          : "the picture it began from is not whole: " + out.problem;
    }
    // Reached by a file that ends right after its magic: the loop did not run, so no problem has
    // been noted yet.
    if (!out.hasBase && out.problem.empty())
        out.problem = "the journal holds no picture";
    if (!withContents) {
        out.events.clear();
        out.picture.reset();
    }
    return out;
}

} // namespace tidemoor
