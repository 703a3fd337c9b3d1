#include "formats/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "base/joining_thread.h"
#include "os/cpus.h"
#include "os/descriptor.h"

namespace {

// A band's raw rows, filters included, come to about this much; big enough that a band's
// compression costs far more than handing it over, small enough that many are in flight.
constexpr size_t kDefaultBandBytes = size_t(256) << 10;
// The fastest level: on the egg's sparse pictures the levels that match lazily (4 and up)
// save about a third of the bytes for twice the time.
constexpr int kDeflateLevel = 1;
// A chunk's length, type and check: the bytes around its data.
constexpr size_t kChunkHead = 8;
constexpr size_t kChunkTail = 4;
constexpr size_t kZlibTrailer = 4;

void PutBig32(uint8_t *at, uint32_t value) {
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Frames data as a chunk: data must sit at chunk[kChunkHead], with kChunkTail bytes after it.
void FrameChunk(uint8_t *chunk, const char type[4], size_t length) {
    PutBig32(chunk, uint32_t(length));
    std::memcpy(chunk + 4, type, 4);
    PutBig32(chunk + kChunkHead + length, uint32_t(crc32(0, chunk + 4, uInt(length + 4))));
}

void AppendChunk(std::vector<uint8_t> &out, const char type[4], const std::vector<uint8_t> &data) {
    const size_t at = out.size();
    out.resize(at + kChunkHead + data.size() + kChunkTail);
    std::copy(data.begin(), data.end(), out.begin() + ptrdiff_t(at + kChunkHead));
    FrameChunk(out.data() + at, type, data.size());
}

// How the picture lies in the zlib stream: its pixel format and its cut into bands.
struct Layout {
    int bitDepth = 8;
    bool indexed = false;
    size_t rowBytes = 0;  // with the filter byte
    int32_t rowsPerBand = 0;
    int32_t bands = 0;

    Layout(const PngRows &rows, size_t bandBytes) {
        indexed = !rows.palette.empty();
        if (indexed) {
            const size_t colours = rows.palette.size();
            bitDepth = colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
        }
        const size_t bitsPerPixel = indexed ? size_t(bitDepth) : 24;
        rowBytes = 1 + (size_t(rows.width) * bitsPerPixel + 7) / 8;
        rowsPerBand = int32_t(std::clamp<size_t>(bandBytes / rowBytes, 1, size_t(rows.height)));
        bands = int32_t((int64_t(rows.height) + rowsPerBand - 1) / rowsPerBand);
    }
    int32_t FirstRow(int32_t band) const { return band * rowsPerBand; }
    int32_t EndRow(int32_t band, int32_t height) const {
        return int32_t(std::min<int64_t>(int64_t(band + 1) * rowsPerBand, height));
    }
};

// Packs one index a byte into Depth bits a pixel, the leftmost pixel in the high bits. The
// inner loop has a fixed count, so that it unrolls and vectorises.
template <int Depth>
void PackIndicesAt(const uint8_t *indices, int32_t width, uint8_t *out) {
    constexpr int32_t kPerByte = 8 / Depth;
    const int32_t whole = width / kPerByte;
    for (int32_t at = 0; at < whole; ++at, indices += kPerByte) {
        unsigned byte = 0;
        for (int32_t i = 0; i < kPerByte; ++i) {
            byte |= unsigned(indices[i]) << (8 - Depth * (i + 1));
        }
        out[at] = uint8_t(byte);
    }
    if (const int32_t rest = width - whole * kPerByte; rest > 0) {
        unsigned byte = 0;
        for (int32_t i = 0; i < rest; ++i) {
            byte |= unsigned(indices[i]) << (8 - Depth * (i + 1));
        }
        out[whole] = uint8_t(byte);
    }
}

void PackIndices(const uint8_t *indices, int32_t width, int bitDepth, uint8_t *out) {
    switch (bitDepth) {
        case 1:
            return PackIndicesAt<1>(indices, width, out);
        case 2:
            return PackIndicesAt<2>(indices, width, out);
        default:
            return PackIndicesAt<4>(indices, width, out);
    }
}

// One band deflated and framed as an IDAT chunk, with what joining it to the others needs.
struct CompressedBand {
    std::vector<uint8_t> chunk;  // length, type, data, room for the check
    size_t dataLength = 0;
    uLong adler = 1;  // of the band's raw rows
    size_t rawLength = 0;
    std::string error;
};

// Deflates bands of rows; one per thread, reused from band to band.
class BandCompressor {
public:
    BandCompressor(const PngRows &rows, const Layout &layout) : rows_(rows), layout_(layout) {
        if (deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        raw_.resize(layout.rowBytes * size_t(layout.rowsPerBand));
        if (layout.indexed && layout.bitDepth < 8) {
            indices_.resize(size_t(rows.width));
        }
    }
    ~BandCompressor() { deflateEnd(&stream_); }
    BandCompressor(const BandCompressor &) = delete;
    BandCompressor &operator=(const BandCompressor &) = delete;

    // The first band starts with the zlib header; the last ends the deflate stream and leaves
    // room for the zlib trailer, which only the writer knows.
    void Compress(int32_t band, CompressedBand &out) {
        const bool first = band == 0;
        const bool last = band == layout_.bands - 1;
        out.rawLength = FillRows(band);
        out.adler = adler32(1, raw_.data(), uInt(out.rawLength));

        // Deflated into this compressor's room for the worst case, then copied out at its
        // size: the bands waiting to be written hold only their compressed bytes.
        const size_t start = kChunkHead + (first ? 2 : 0);
        const size_t bound = deflateBound(&stream_, uLong(out.rawLength)) + 16;
        deflated_.resize(start + bound);
        if (first) {
            deflated_[kChunkHead] = 0x78;  // deflate with a 32 KiB window, no dictionary
            deflated_[kChunkHead + 1] = 0x01;
        }
        deflateReset(&stream_);
        stream_.next_in = raw_.data();
        stream_.avail_in = uInt(out.rawLength);
        size_t used = start;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const size_t room = deflated_.size() - used;
            stream_.next_out = deflated_.data() + used;
            stream_.avail_out = uInt(room);
            const int result = deflate(&stream_, flush);
            used += room - stream_.avail_out;
            if (result == Z_STREAM_ERROR) {
                out.error = "cannot compress the picture";
                return;
            }
            const bool done = last ? result == Z_STREAM_END : stream_.avail_out != 0;
            if (done) {
                break;
            }
            deflated_.resize(deflated_.size() + bound);
        }
        out.dataLength = used - kChunkHead;
        out.chunk.resize(used + kZlibTrailer + kChunkTail);
        std::copy(deflated_.begin() + kChunkHead, deflated_.begin() + ptrdiff_t(used),
                  out.chunk.begin() + kChunkHead);
        if (!last) {
            FrameChunk(out.chunk.data(), "IDAT", out.dataLength);
        }
    }

private:
    // Fills the band's rows behind their filter bytes; returns how many bytes they take.
    size_t FillRows(int32_t band) {
        const int32_t first = layout_.FirstRow(band);
        const int32_t end = layout_.EndRow(band, rows_.height);
        uint8_t *row = raw_.data();
        for (int32_t y = first; y < end; ++y, row += layout_.rowBytes) {
            row[0] = 0;  // no filter: the rows are sparse and filters only spread them
            if (indices_.empty()) {
                rows_.fill(y, row + 1);
            } else {
                rows_.fill(y, indices_.data());
                PackIndices(indices_.data(), rows_.width, layout_.bitDepth, row + 1);
            }
        }
        return size_t(end - first) * layout_.rowBytes;
    }

    const PngRows &rows_;
    const Layout &layout_;
    z_stream stream_{};
    std::vector<uint8_t> raw_;
    std::vector<uint8_t> indices_;
    std::vector<uint8_t> deflated_;
};

// Writes the PNG's chunks in order and keeps the check of the whole zlib stream.
class PngStreamWriter {
public:
    PngStreamWriter(int fd, const Layout &layout) : fd_(fd), layout_(layout) {}

    ErrorOr<void> WriteHeader(const PngRows &rows) {
        static constexpr std::array<uint8_t, 8> kSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};
        std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
        std::vector<uint8_t> header(13);
        PutBig32(&header[0], uint32_t(rows.width));
        PutBig32(&header[4], uint32_t(rows.height));
        header[8] = uint8_t(layout_.bitDepth);
        header[9] = layout_.indexed ? 3 : 2;  // palette or RGB; compression, filter and
                                              // interlace stay 0
        AppendChunk(out, "IHDR", header);
        if (layout_.indexed) {
            std::vector<uint8_t> palette;
            for (Pixel p : rows.palette) {
                palette.insert(palette.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            }
            AppendChunk(out, "PLTE", palette);
        }
        return WriteAll(fd_, out);
    }

    ErrorOr<void> WriteBand(int32_t band, CompressedBand &compressed) {
        if (!compressed.error.empty()) {
            return Error(compressed.error);
        }
        adler_ = adler32_combine(adler_, compressed.adler, z_off_t(compressed.rawLength));
        if (band == layout_.bands - 1) {
            PutBig32(compressed.chunk.data() + kChunkHead + compressed.dataLength,
                     uint32_t(adler_));
            compressed.dataLength += kZlibTrailer;
            FrameChunk(compressed.chunk.data(), "IDAT", compressed.dataLength);
        }
        return WriteAll(fd_, std::span(compressed.chunk.data(),
                                       kChunkHead + compressed.dataLength + kChunkTail));
    }

    ErrorOr<void> WriteEnd() {
        std::vector<uint8_t> out;
        AppendChunk(out, "IEND", {});
        return WriteAll(fd_, out);
    }

private:
    int fd_;
    const Layout &layout_;
    uLong adler_ = 1;  // of no bytes
};

// Bands compressed on helper threads, at most a few ahead of the one being written. A helper
// that the system stops for a while holds up the writing, and the others go on until the
// slots are full: enough slots let them ride over that on a busy machine.
class ParallelBands {
    static constexpr size_t kSlotsPerThread = 8;

public:
    ParallelBands(const PngRows &rows, const Layout &layout, int threads)
        : rows_(rows), layout_(layout), slots_(size_t(threads) * kSlotsPerThread) {
        try {
            for (int i = 0; i < threads; ++i) {
                helpers_.emplace_back([this] { Work(); });
            }
        } catch (...) {
            Stop();  // the helpers that did start end before the failure goes on
            throw;
        }
    }
    ~ParallelBands() { Stop(); }

    // Waits for band `band`, hands it to write, and frees its slot for a later band.
    ErrorOr<void> Deliver(int32_t band, PngStreamWriter &writer) {
        Slot &slot = slots_[size_t(band) % slots_.size()];
        {
            std::unique_lock lock(mutex_);
            bandDone_.wait(lock, [&] { return slot.band == band; });
        }
        ErrorOr<void> written = writer.WriteBand(band, slot.compressed);
        {
            std::lock_guard lock(mutex_);
            written_ = band + 1;
        }
        roomMade_.notify_all();
        return written;
    }

private:
    struct Slot {
        int32_t band = -1;  // the band whose compression the slot holds, once done
        CompressedBand compressed;
    };

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        roomMade_.notify_all();
        helpers_.clear();  // joins
    }

    void Work() {
        std::optional<BandCompressor> compressor;
        std::string failure;
        try {
            compressor.emplace(rows_, layout_);
        } catch (const std::bad_alloc &) {
            failure = "out of memory";
        }
        for (;;) {
            int32_t band = 0;
            {
                std::unique_lock lock(mutex_);
                roomMade_.wait(lock, [&] {
                    return stopped_ || next_ >= layout_.bands ||
                           next_ < written_ + int32_t(slots_.size());
                });
                if (stopped_ || next_ >= layout_.bands) {
                    return;
                }
                band = next_++;
            }
            Slot &slot = slots_[size_t(band) % slots_.size()];
            slot.compressed.error = failure;
            if (failure.empty()) {
                try {
                    compressor->Compress(band, slot.compressed);
                } catch (const std::bad_alloc &) {
                    slot.compressed.error = "out of memory";
                }
            }
            {
                std::lock_guard lock(mutex_);
                slot.band = band;
            }
            bandDone_.notify_all();
        }
    }

    const PngRows &rows_;
    const Layout &layout_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable roomMade_;  // a band was written, so its slot is free
    std::condition_variable bandDone_;
    int32_t next_ = 0;     // the next band a helper takes
    int32_t written_ = 0;  // bands written so far
    bool stopped_ = false;
    std::vector<JoiningThread> helpers_;  // last, so that they join before the rest goes
};

ErrorOr<void> WriteBands(const PngRows &rows, const Layout &layout, int threads,
                         PngStreamWriter &writer) {
    if (threads <= 1) {
        BandCompressor compressor(rows, layout);
        CompressedBand compressed;
        for (int32_t band = 0; band < layout.bands; ++band) {
            compressor.Compress(band, compressed);
            TRY(writer.WriteBand(band, compressed));
        }
        return {};
    }
    ParallelBands parallel(rows, layout, threads);
    for (int32_t band = 0; band < layout.bands; ++band) {
        TRY(parallel.Deliver(band, writer));
    }
    return {};
}

}  // namespace

ErrorOr<void> WritePngRows(const PngRows &rows, int fd, const PngEncoding &encoding) {
    if (rows.width <= 0 || rows.height <= 0) {
        return Error("a PNG needs at least one pixel in each direction");
    }
    if (rows.palette.size() > 256) {
        return Error("a PNG palette holds at most 256 colours");
    }
    const Layout layout(rows, encoding.bandBytes > 0 ? encoding.bandBytes : kDefaultBandBytes);
    const int threads =
        std::min(encoding.threads > 0 ? encoding.threads : UsableCpuCount(), int(layout.bands));
    PngStreamWriter writer(fd, layout);
    try {
        TRY(writer.WriteHeader(rows));
        TRY(WriteBands(rows, layout, threads, writer));
    } catch (const std::bad_alloc &) {
        return Error("out of memory");
    } catch (const std::system_error &e) {
        return Error("out of threads: cannot start another (" + e.code().message() + ")");
    }
    return writer.WriteEnd();
}
