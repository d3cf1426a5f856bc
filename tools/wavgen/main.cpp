// wavgen: writes the program's sign-on sound, a short rising chime, as a PCM
// WAVE file (2 channels, 44,100 Hz, 16 bits). The sound is computed, so the
// same file comes out of every build.
//
//   wavgen <out.wav>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
// 0.9 s at 44,100 Hz gives 39,690 frames.
constexpr double kSeconds = 0.9;
constexpr double kPeak = 0.7; // about -3 dB below full scale

struct Note {
    double start;     // seconds
    double frequency; // Hz
    double pan;       // -1 left .. 1 right
};

// C6, E6, G6, C7: a major arpeggio, each note a soft bell.
constexpr std::array<Note, 4> kNotes{{
    {0.00, 1046.50, -0.35},
    {0.09, 1318.51, -0.10},
    {0.18, 1567.98, 0.15},
    {0.27, 2093.00, 0.35},
}};

double bell(double t, double frequency)
{
    if (t < 0)
        return 0;
    // The note rises linearly over its first 4 ms (t = 2 ms gives 0.5), then decays with a 0.22 s
    // time constant. Its second harmonic, at 0.28, dies faster (0.08 s). Before its start the note
    // is silent.
    const double attack = std::min(1.0, t / 0.004);
    const double decay = std::exp(-t / 0.22);
    const double w = 2 * std::numbers::pi * frequency * t;
    return attack * decay * (std::sin(w) + 0.28 * std::sin(2 * w) * std::exp(-t / 0.08) + 0.06 * std::sin(3 * w));
}

std::vector<double> render()
{
    const int frames = static_cast<int>(kSeconds * kSampleRate);
    const int fadeFrames = kSampleRate / 20; // the last 50 ms fade to silence
    std::vector<double> samples(static_cast<size_t>(frames) * kChannels);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kSampleRate;
        double left = 0, right = 0;
        for (const Note& note : kNotes) {
            const double v = bell(t - note.start, note.frequency);
            // Constant-power panning: the squares of the two gains add to 1, so pan -0.35 gives
            // about 0.82 left and 0.57 right.
            left += v * std::sqrt((1 - note.pan) / 2);
            right += v * std::sqrt((1 + note.pan) / 2);
        }
        // Fade is 0 at the last frame and about 0.5 at 1,102 frames earlier. It stays 1 until
        // 2,205 frames before the end.
        const double fade = std::min(1.0, double(frames - 1 - i) / fadeFrames);
        samples[2 * size_t(i)] = left * fade;
        samples[2 * size_t(i) + 1] = right * fade;
    }
    // The mix is scaled so that its loudest sample sits at kPeak, however the notes add up.
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    for (double& s : samples)
        s = s / peak * kPeak;
    return samples;
}

// Writes the low byte first, as WAVE is little-endian: 0x1234 gives 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v & 0xFF));
    out.push_back(uint8_t((v >> 8) & 0xFF));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies the four letters of the literal without its terminating zero.
void putTag(std::vector<uint8_t>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

std::vector<uint8_t> waveFile(const std::vector<double>& samples)
{
    // Two channels of two bytes make 4 bytes per frame, so the byte rate is 176,400.
    const uint32_t blockAlign = kChannels * kBitsPerSample / 8;
    // 79,380 samples of two bytes give 158,760.
    const uint32_t dataSize = uint32_t(samples.size()) * (kBitsPerSample / 8);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    // The RIFF size counts everything after its own 8-byte header: "WAVE", the 24-byte fmt chunk
    // and the 8-byte data header add up to 36.
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, kChannels);
    put32(out, kSampleRate);
    put32(out, kSampleRate * blockAlign);
    put16(out, blockAlign);
    put16(out, kBitsPerSample);
    putTag(out, "data");
    put32(out, dataSize);
    for (double s : samples) {
        // Clamping keeps the scaled value within 16 bits. The signed value is then written as its
        // two's-complement bits.
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767));
        put16(out, static_cast<uint16_t>(v));
    }
    return out;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wavgen <out.wav>\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = waveFile(render());
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // Checked after close, so that a failed open, write or flush is reported.
    if (!file) {
        std::fprintf(stderr, "wavgen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
