/*
 * Turns bytes into hexadecimal digests through OpenSSL's EVP interface, and into Base64 through
 * EVP_EncodeBlock. cryptoHashHex does the hashing and gives upper-case digits. md5Hex and
 * sha256Hex call it with the expected digest size and only reshape its text, so any failure there
 * shows as an empty result. The digest context lives in a unique_ptr with DigestContextDeleter, so
 * every early return frees it.
 */
#include "common/crypto.h"

#include "common/text.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace korvane {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

const EVP_MD* digestOf(HashAlgorithm algorithm)
{
    switch (algorithm) {
    case HashAlgorithm::Md5:
        return EVP_md5();
    case HashAlgorithm::Sha256:
        return EVP_sha256();
    }
    // Reached only for a value outside the enumerators; the caller treats nullptr as failure.
    return nullptr;
}

} // namespace

std::string cryptoHashHex(std::string_view bytes, HashAlgorithm algorithm, int hashLength)
{
    const EVP_MD* digest = digestOf(algorithm);
    if (!digest || hashLength <= 0)
        return {};
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1)
        return {};
    // Empty input skips the update, and the final call then gives the digest of no bytes.
    if (!bytes.empty() && EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1)
        return {};
    unsigned char value[EVP_MAX_MD_SIZE] = {};
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &written) != 1)
        return {};
    // The caller's buffer must hold the whole value, as the platform's hash
    // interface refuses a short buffer rather than cutting the value.
    if (written > static_cast<unsigned int>(hashLength))
        return {};

    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * written);
    // written is the digest size in bytes; each byte becomes two digits, high nibble first, so
    // 0xA7 gives "A7".
    for (unsigned int i = 0; i < written; ++i) {
        hex.push_back(kDigits[value[i] >> 4]);
        hex.push_back(kDigits[value[i] & 0x0F]);
    }
    return hex;
}

std::string md5Hex(std::string_view bytes, bool upperCase, bool middle16)
{
    std::string hex = cryptoHashHex(bytes, HashAlgorithm::Md5, 16);
    // 16 MD5 bytes give 32 digits; any other length means cryptoHashHex failed.
    if (hex.size() != 32)
        return {};
    if (!upperCase)
        hex = asciiLower(hex);
    return middle16 ? hex.substr(8, 16) : hex;
}

std::string sha256Hex(std::string_view bytes)
{
    const std::string hex = cryptoHashHex(bytes, HashAlgorithm::Sha256, 32);
    return hex.size() == 64 ? asciiLower(hex) : std::string();
}

std::string base64Encode(std::string_view bytes)
{
    // EVP_EncodeBlock takes an int length, writes no line breaks and ends
    // with a zero byte; feeding it whole three-byte groups keeps the pieces
    // joinable without padding in between.
    constexpr size_t kChunk = 3 * 64 * 1024;
    // Four characters for each started group of three bytes, plus one for the zero byte
    // EVP_EncodeBlock writes; 4 bytes give 8 characters and a ninth slot for the zero.
    const size_t length = (bytes.size() + 2) / 3 * 4;
    std::string out(length + 1, '\0');
    size_t at = 0;
    for (size_t pos = 0; pos < bytes.size(); pos += kChunk) {
        const size_t n = std::min(kChunk, bytes.size() - pos);
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at),
                                            reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                                            static_cast<int>(n));
        if (written < 0)
            return {};
        // The next piece starts on this piece's zero byte, and the resize below drops the last
        // one.
        at += static_cast<size_t>(written);
    }
    out.resize(at);
    return out;
}

} // namespace korvane
