#pragma once
// An Ed25519 key pair made for one test, and detached signatures with it.
#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

namespace ftptest {

class SigningKey {
 public:
  SigningKey() {
    if (EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr)) {
      if (EVP_PKEY_keygen_init(ctx) == 1) EVP_PKEY_keygen(ctx, &key_);
      EVP_PKEY_CTX_free(ctx);
    }
  }
  ~SigningKey() { EVP_PKEY_free(key_); }
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  // Base64 of the 32 raw bytes of the public key (the setting's form).
  QString publicKey() const {
    unsigned char raw[32];
    size_t len = sizeof raw;
    if (!key_ || EVP_PKEY_get_raw_public_key(key_, raw, &len) != 1) return {};
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(len)).toBase64());
  }
  QByteArray sign(const QByteArray& data) const {
    QByteArray sig(64, '\0');
    size_t len = 64;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = ctx && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_) == 1 &&
              EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                             reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) == 1;
    EVP_MD_CTX_free(ctx);
    return ok ? sig : QByteArray();
  }

 private:
  EVP_PKEY* key_ = nullptr;
};

}  // namespace ftptest
