#pragma once

#include <QByteArrayView>

namespace platform {

/// Whether `signature` is an Ed25519 signature of `data` made with the private half of `publicKey` (the raw
/// 32-byte key). Any thread.
bool verifyEd25519(QByteArrayView publicKey, QByteArrayView data, QByteArrayView signature);

} // namespace platform
