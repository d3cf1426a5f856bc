/*
 * Builds the views' start-up values: a random profile folder, the chat and back-office addresses,
 * the platform's host and the response patterns to watch. The chat address ends in "?r=" and a
 * random fraction whose text is always 17 characters: a random double printed in shortest form
 * when that comes out at 17 characters, else "0." followed by digits drawn one at a time.
 */
#include "browser/engine_start.h"

#include "common/web_origin.h"

#include <charconv>
#include <system_error>

namespace korvane {

namespace {

constexpr size_t kFractionLength = 17;

// A double in [0, 1) with 53 random bits, from the fair generator.
double drawFraction(RandomSource& random)
{
    const auto high = static_cast<unsigned long long>(randomUniform(0, (1 << 26) - 1, random));
    const auto low = static_cast<unsigned long long>(randomUniform(0, (1 << 27) - 1, random));
    // 26 high bits shifted by 27 and joined with 27 low bits give a whole number below 2^53; the
    // division maps it into [0, 1) in steps of 2^-53.
    return static_cast<double>((high << 27) | low) / 9007199254740992.0;  // 2^53
}

} // namespace

std::filesystem::path newProfileFolder(const std::filesystem::path& programDir)
{
    // Each call names a new folder of 24 random characters.
    return programDir / "User Data" / randomAlnumText(24);
}

std::string fractionText(double value)
{
    char buffer[64];
    // std::to_chars without a format writes the shortest text that reads back as the same double.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{})
        return {};
    std::string text(buffer, end);
    if (text.empty() || text.front() != '0')
        text.insert(text.begin(), '0');
    return text;
}

std::string randomFractionText(const std::function<double()>& draw, int maxAttempts, RandomSource& random)
{
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        std::string text = fractionText(draw());
        // Any other length is drawn again, up to maxAttempts times.
        if (text.size() == kFractionLength)
            return text;
    }
    // Reached after every attempt missed, or at once when maxAttempts is 0 or less.
    std::string text = "0.";
    while (text.size() < kFractionLength)
        text.push_back(static_cast<char>('0' + randomUniform(0, 9, random)));
    return text;
}

std::string randomFractionText(RandomSource& random)
{
    return randomFractionText([&random] { return drawFraction(random); }, kFractionAttempts, random);
}

std::string platformHost(std::string_view platformUrl)
{
    const size_t scheme = platformUrl.find("://");
    std::string_view rest = scheme == std::string_view::npos ? platformUrl : platformUrl.substr(scheme + 3);
    return std::string(rest.substr(0, rest.find('/')));
}

std::string chatAddress(std::string_view platformUrl, std::string_view fraction)
{
    std::string address(platformUrl);
    address.append(kChatPagePath).append("?r=").append(fraction);
    return address;
}

std::string chatAddress(std::string_view platformUrl)
{
    return chatAddress(platformUrl, randomFractionText());
}

std::string backOfficeAddress(std::string_view platformUrl)
{
    return std::string(platformUrl).append(kBackOfficePath);
}

std::vector<std::string> watchedResponsePatterns(std::string_view platformUrl)
{
    // Anchored at the platform's origin, written as the browser writes a response's address. A
    // pattern that began with "*" would also take any address of any site that merely ends like
    // the platform's ("https://elsewhere.example/?u=https://mms.pinduoduo.com/janus/api/new/userinfo").
    const std::optional<WebOrigin> origin = webOriginOf(platformUrl);
    // An address that gives no origin is used as written.
    const std::string base = origin ? origin->text() : std::string(platformUrl);
    std::vector<std::string> patterns;
    for (std::string_view path : {kUserInfoPath, kShopInfoPath, kChatTokenPath}) {
        patterns.push_back(base + std::string(path));
    }
    return patterns;
}

} // namespace korvane
