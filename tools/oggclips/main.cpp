// oggclips: encodes the synthesised WAV clips as Ogg Vorbis for the installed game.
//
//   oggclips --in DIR --out DIR [--quality Q] [--stamp FILE]
//
// Writes OUT/<stem>.ogg for every IN/<stem>.wav (16-bit PCM), each through a temporary file.
// The stamp is touched only when every clip was written. Exit code 1 if a clip failed, 2 on
// bad usage.
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.hpp"
#include "sfxgen/wav.hpp"

namespace {

namespace fs = std::filesystem;

// Writes the pages the stream has ready. Without flush, libogg hands out a page only once enough
// data has gathered; with flush, it also gives up the part-filled rest. False means a short write,
// and the caller then stops encoding.
bool writePages(std::FILE* f, ogg_stream_state& os, bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), f) != static_cast<size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), f) != static_cast<size_t>(page.body_len))
            return false;
    }
    return true;
}

// Needs at least one channel and a positive sample rate, which main checks. The file stays the
// caller's to close, whatever the result.
bool encode(const eng::sfx::WavData& wav, std::FILE* f, float quality, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // At this point only vi has been set up, so it is the only thing to clear on failure.
    if (vorbis_encode_init_vbr(&vi, wav.channels, wav.sampleRate, quality) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "oggclips");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The serial number marks the pages of one logical stream; main counts it up from 1 so that
    // each clip of a run has its own.
    ogg_stream_init(&os, serial);
    ogg_packet header, comments, codebooks;
    // A Vorbis stream must open with these three packets in this order: identification, comments,
    // codebooks. A decoder can't start without them.
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    bool ok = writePages(f, os, true);  // the audio starts on a page of its own

    // Samples are interleaved, so one frame is one sample for each channel.
    const size_t frames = wav.samples.size() / static_cast<size_t>(wav.channels);
    constexpr size_t kChunk = 4096;
    // Runs one round past the data to signal the end. A clip of 10000 frames goes in as 4096,
    // 4096, 1808 and then 0; an empty clip goes straight to the 0.
    for (size_t at = 0; ok; at += kChunk) {
        const size_t n = at < frames ? std::min(kChunk, frames - at) : 0;
        if (n > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // Splits the interleaved samples into one buffer per channel and scales 16-bit values
            // to -1..1: -32768 becomes -1 and 16384 becomes 0.5.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < wav.channels; ++c)
                    buf[c][i] = static_cast<float>(wav.samples[(at + i) * static_cast<size_t>(wav.channels) + static_cast<size_t>(c)]) / 32768.0f;
        }
        vorbis_analysis_wrote(&vd, static_cast<int>(n));  // 0: the end of the clip
        // Blocks don't line up with the chunks written, so every block that is ready is drained
        // before more samples go in.
        while (ok && vorbis_analysis_blockout(&vd, &vb) == 1) {
            // No packet is taken here because the bitrate manager collects the block and hands out
            // packets through the flush call below.
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                ok = writePages(f, os, false);
            }
        }
        if (n == 0) break;
    }
    // Pushes out the last, part-filled page, which the unforced calls above may have held back.
    ok = ok && writePages(f, os, true);
    // Torn down in reverse order of setup; vi goes last because the encoder state was built on it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return ok;
}

int usage(const char* why) {
    std::fprintf(stderr, "oggclips: %s\nusage: oggclips --in DIR --out DIR [--quality Q] [--stamp FILE]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path in, out, stamp;
    float quality = 0.3f;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so one check before the names are compared covers all the
        // ++i below.
        if (i + 1 >= argc) return usage(("missing value after " + a).c_str());
        if (a == "--in") {
            in = argv[++i];
        } else if (a == "--out") {
            out = argv[++i];
        } else if (a == "--stamp") {
            stamp = argv[++i];
        } else if (a == "--quality") {
            char* end = nullptr;
            quality = std::strtof(argv[++i], &end);
            if (!end || *end || quality < -0.1f || quality > 1.0f) return usage("--quality is -0.1 to 1");
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    if (in.empty() || out.empty()) return usage("--in and --out are required");
    std::error_code ec;
    fs::create_directories(out, ec);
    int failed = 0, serial = 1;
    for (const auto& entry : fs::directory_iterator(in, ec)) {
        if (entry.path().extension() != ".wav") continue;
        const fs::path target = out / (entry.path().stem().string() + ".ogg");
        // Encoding goes to a .part file that is renamed when complete, so a failed run doesn't
        // leave a half-written .ogg under the final name.
        const fs::path part = target.string() + ".part";
        auto wav = eng::sfx::readWav(entry.path());
        bool ok = wav && wav->channels > 0 && wav->sampleRate > 0;
        if (ok) {
            std::FILE* f = std::fopen(part.string().c_str(), "wb");
            ok = f && encode(*wav, f, quality, serial++);
            // Buffered data may fail to reach the disk only at fclose, so its result counts. It
            // stands before && ok so that the file is closed even when encoding failed.
            if (f) ok = std::fclose(f) == 0 && ok;
            if (ok) fs::rename(part, target, ec);
            ok = ok && !ec;
        }
        if (!ok) {
            fs::remove(part, ec);
            std::fprintf(stderr, "oggclips: %s: cannot encode\n", entry.path().string().c_str());
            ++failed;
        }
    }
    // An input folder that can't be opened gives an empty loop and leaves ec set, so it is caught
    // here and not taken for a run without clips.
    if (ec) {
        std::fprintf(stderr, "oggclips: %s: %s\n", in.string().c_str(), ec.message().c_str());
        return 1;
    }
    if (failed) return 1;
    if (!stamp.empty()) std::ofstream(stamp) << std::time(nullptr) << "\n";
    return 0;
}
