#include "viewer/QualityChooser.h"

#include <array>

namespace corvex::viewer {
namespace {

// Each band: the least throughput it takes, and the quality chosen in it. Lossless takes
// more than a 100 Mbit/s link gives, where JPEG at quality 8 looks the same to the eye and
// moves several times the frames.
struct Band {
    double minKbitPerSecond;
    std::optional<int> quality;
};
constexpr std::array<Band, 9> Bands{{{200000, std::nullopt},
                                     {50000, 8},
                                     {20000, 7},
                                     {8000, 6},
                                     {4000, 5},
                                     {2000, 4},
                                     {1000, 3},
                                     {500, 2},
                                     {0, 1}}};

// How much of the older measures each new one keeps: about the last four updates count.
constexpr double Decay = 0.75;
// How far past a band's edge the estimate must go before the choice changes.
constexpr double Margin = 0.25;

} // namespace

std::size_t QualityChooser::BandOf(double kbitPerSecond) {
    std::size_t band = 0;
    while (band + 1 < Bands.size() && kbitPerSecond < Bands[band].minKbitPerSecond)
        ++band;
    return band;
}

bool QualityChooser::Measured(const UpdateMeasure& measure) {
    if (measure.bytes < MinMeasuredBytes)
        return false;
    bytes_ = bytes_ * Decay + static_cast<double>(measure.bytes);
    seconds_ = seconds_ * Decay + std::chrono::duration<double>(measure.wireTime).count();
    const std::optional<double> rate = KbitPerSecond();
    if (!rate)
        return false;
    const std::size_t band = BandOf(*rate);
    const bool faster = band < band_ && *rate >= Bands[band_ - 1].minKbitPerSecond * (1 + Margin);
    const bool slower = band > band_ && *rate < Bands[band_].minKbitPerSecond * (1 - Margin);
    if (!faster && !slower)
        return false;
    band_ = band;
    return true;
}

std::optional<int> QualityChooser::Quality() const {
    return Bands[band_].quality;
}

std::optional<double> QualityChooser::KbitPerSecond() const {
    if (seconds_ <= 0)
        return std::nullopt;
    return bytes_ * 8 / 1000 / seconds_;
}

} // namespace corvex::viewer
