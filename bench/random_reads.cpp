// One-sector reads at random positions, as the file-system walkers make them by the thousand:
// through the search's source (DeviceSectorSource, held as a search holds it) against `pread`
// on a descriptor opened once. Both read the same positions, alternately, from a warm cache.
//
//   random_reads IMAGE [READS] [RUNS]
//
// Prints the median time per read of each and the ratio source / pread.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "disk/open_source.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename ReadOne>
double secondsFor(const std::vector<std::uint64_t>& positions, ReadOne readOne) {
    const auto started = Clock::now();
    for (const std::uint64_t lba : positions) {
        readOne(lba);
    }
    return std::chrono::duration<double>(Clock::now() - started).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: random_reads IMAGE [READS] [RUNS]\n");
        return 2;
    }
    const std::string image = argv[1];
    const std::size_t reads = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;

    auto opened = qvx::openSource(image);
    if (!opened) {
        std::fprintf(stderr, "random_reads: %s\n", opened.error().message.c_str());
        return 1;
    }
    qvx::DeviceSectorSource& source = **opened;
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("random_reads");
        return 1;
    }

    std::mt19937_64 random(1);
    std::uniform_int_distribution<std::uint64_t> anySector(0, source.sectorCount() - 1);
    std::vector<std::uint64_t> positions(reads);
    std::generate(positions.begin(), positions.end(), [&] { return anySector(random); });

    std::array<std::byte, qvx::kSectorSize> sector{};
    std::uint64_t failures = 0;
    auto throughSource = [&](std::uint64_t lba) {
        failures += source.readSectors(lba, 1, sector) == 0 ? 1 : 0;
    };
    auto throughPread = [&](std::uint64_t lba) {
        const auto offset = static_cast<off_t>(lba * qvx::kSectorSize);
        failures +=
            ::pread(fd, sector.data(), sector.size(), offset) != static_cast<ssize_t>(sector.size())
                ? 1
                : 0;
    };

    // Outside a search each read opens and closes the image: a tenth of the reads, for scale.
    const std::vector<std::uint64_t> few(
        positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(reads / 10));
    const double unheld = secondsFor(few, throughSource) / static_cast<double>(few.size());

    const auto held = source.hold();
    secondsFor(positions, throughPread);  // warm the cache and both roads
    secondsFor(positions, throughSource);
    std::vector<double> preadTimes;
    std::vector<double> sourceTimes;
    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        preadTimes.push_back(secondsFor(positions, throughPread));
        sourceTimes.push_back(secondsFor(positions, throughSource));
        ratios.push_back(sourceTimes.back() / preadTimes.back());
    }
    ::close(fd);
    if (failures != 0) {
        std::fprintf(stderr, "random_reads: %llu reads failed\n",
                     static_cast<unsigned long long>(failures));
        return 1;
    }
    const double perRead = 1e6 / static_cast<double>(reads);
    std::printf("%zu one-sector reads at random positions, %d alternating runs (medians)\n", reads,
                runs);
    std::printf("pread on an open descriptor  %.3f us/read\n", median(preadTimes) * perRead);
    std::printf("through the source (held)    %.3f us/read\n", median(sourceTimes) * perRead);
    std::printf("through the source, not held %.3f us/read (an open and a close per read)\n",
                unheld * 1e6);
    std::printf("ratio source/pread: %.3f held, %.3f not held  (goal <= 1.10 held)\n",
                median(ratios), unheld * static_cast<double>(reads) / median(preadTimes));
    return 0;
}
