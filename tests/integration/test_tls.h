#pragma once

// A certificate authority and a server certificate for 127.0.0.1, made afresh
// for a test run with OpenSSL, so HTTPS tests run against a local server that
// only they trust.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvane::testing {

struct TestCertificates {
    std::filesystem::path caCertificate;      // PEM: the authority to trust
    std::filesystem::path serverCertificate;  // PEM: for 127.0.0.1 and localhost
    std::filesystem::path serverKey;          // PEM
};

namespace tls_detail {

// These deleters free keys and certificates on every path, including when check throws partway
// through.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

inline void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("making the test certificates failed: ") + what);
}

// The context holds both issuer and subject, so "keyid" can take the authority key identifier from
// the issuer. X509_add_ext adds its own copy, so the local extension is freed afterwards.
inline void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for key with the common name; issuer null: self-signed.
inline Certificate makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer,
                                   EVP_PKEY* issuerKey)
{
    Certificate certificate(X509_new());
    X509* x = certificate.get();
    // Version value 2 is X.509 v3, which the extensions added below require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Valid from one hour before now to one day after, so a small clock difference doesn't make it
    // not yet valid, and it only has to outlast a test run.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer, the issuer name is the certificate's own subject and the signer is the
    // certificate itself, so it is self-signed.
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(x));
    X509* signer = issuer ? issuer : x;
    addExtension(x, signer, NID_subject_key_identifier, "hash");
    addExtension(x, signer, NID_authority_key_identifier, "keyid");
    if (!issuer) {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
        addExtension(x, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // For the authority, the caller passes its own key as issuerKey.
    check(X509_sign(x, issuerKey, EVP_sha256()) > 0, "signing");
    return certificate;
}

template<typename Write>
void writePem(const std::filesystem::path& file, Write write)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    check(out != nullptr, "opening a PEM file");
    // The file is closed before the result is checked, so a failed write still releases the
    // handle.
    const bool ok = write(out);
    std::fclose(out);
    check(ok, "writing a PEM file");
}

} // namespace tls_detail

inline TestCertificates makeTestCertificates(const std::filesystem::path& folder)
{
    using namespace tls_detail;
    const Key caKey(EVP_EC_gen("P-256"));
    const Key serverKey(EVP_EC_gen("P-256"));
    check(caKey && serverKey, "key generation");
    const Certificate ca = makeCertificate(caKey.get(), "Korvane Test CA", 1, nullptr, caKey.get());
    const Certificate server = makeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get());

    // Fixed names inside folder, and "wb" replaces any file already there.
    const TestCertificates files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
    writePem(files.caCertificate, [&](std::FILE* out) { return PEM_write_X509(out, ca.get()) == 1; });
    writePem(files.serverCertificate, [&](std::FILE* out) { return PEM_write_X509(out, server.get()) == 1; });
    writePem(files.serverKey, [&](std::FILE* out) {
        return PEM_write_PrivateKey(out, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    });
    return files;
}

} // namespace korvane::testing
