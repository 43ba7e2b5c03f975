// Writes the sample firmware file the program ships with for demonstrations
// against the simulated mixer: a synthetic stream of system-exclusive messages
// under the non-commercial maker id 7D. It is no firmware of any device; the
// engine sends a file unchanged, so any well-formed stream serves.
//
//   F0 7D 00 <"SAMPLE"> 01 01 05 04 F7              header: the version it stands for
//   F0 7D 01 <block hi> <block lo> <64 data> <sum> F7  one block of data
//   F0 7D 02 <count hi> <count lo> <sum> F7          trailer: blocks and their checksum
//
// Data bytes are 7-bit, taken from a fixed pseudo-random sequence, so every
// build writes the same bytes. Usage: MakeSampleFirmware <output file>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kBlockCount = 120;
constexpr int kBlockDataLength = 64;

uint8_t Checksum(const std::vector<uint8_t>& bytes, size_t from)
{
    uint32_t sum = 0;
    for (size_t i = from; i < bytes.size(); ++i)
        sum += bytes[i];
    return static_cast<uint8_t>((128 - sum % 128) % 128);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> stream = {0xF0, 0x7D, 0x00, 'S', 'A', 'M', 'P', 'L', 'E', 0x01, 0x01, 0x05, 0x04, 0xF7};
    uint32_t seed = 0x2545F491u;
    uint32_t total = 0;
    for (int block = 0; block < kBlockCount; ++block) {
        std::vector<uint8_t> message = {0xF0, 0x7D, 0x01, static_cast<uint8_t>(block >> 7),
                                        static_cast<uint8_t>(block & 0x7F)};
        for (int i = 0; i < kBlockDataLength; ++i) {
            seed = seed * 1664525u + 1013904223u;
            message.push_back(static_cast<uint8_t>((seed >> 24) & 0x7F));
        }
        const uint8_t sum = Checksum(message, 3);
        total += sum;
        message.push_back(sum);
        message.push_back(0xF7);
        stream.insert(stream.end(), message.begin(), message.end());
    }
    const uint8_t trailer[] = {0xF0, 0x7D, 0x02, static_cast<uint8_t>(kBlockCount >> 7),
                               static_cast<uint8_t>(kBlockCount & 0x7F), static_cast<uint8_t>(total & 0x7F), 0xF7};
    stream.insert(stream.end(), std::begin(trailer), std::end(trailer));

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
