#pragma once

// Digests and encodings that turn bytes into printable texts.
//
// A byte set is any std::string_view; callers that start from a text pass its
// GBK bytes. Nothing here throws: a failure gives the empty text.

#include <string>
#include <string_view>

namespace korvane {

// Hash algorithms that cryptoHashHex knows.
enum class HashAlgorithm {
    Md5,
    Sha256,
};

// The hash value of bytes as upper-case hexadecimal digits, two a byte.
// hashLength is the size of the buffer the caller allows for the value; a
// value that does not fit, an unknown algorithm or a library failure gives
// the empty text.
std::string cryptoHashHex(std::string_view bytes, HashAlgorithm algorithm, int hashLength);

// The MD5 digest of bytes as 32 hexadecimal digits, lower case unless
// upperCase; with middle16 only digits 9 to 24 (1-based). Empty on failure.
std::string md5Hex(std::string_view bytes, bool upperCase = false, bool middle16 = false);

// The SHA-256 digest of bytes as 64 lower-case hexadecimal digits. Empty on
// failure.
std::string sha256Hex(std::string_view bytes);

// Base64 (standard alphabet, with "=" padding) of bytes, on one line without
// line breaks; the empty text for no bytes.
std::string base64Encode(std::string_view bytes);

} // namespace korvane
