#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

/// The fuzzing entry point each target defines: libFuzzer calls it, and so does the corpus runner.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

/// The input as bytes, without copying it.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

/// A temporary home for targets that read their input from the configuration folder; made once per process
/// and removed when it ends.
class TemporaryHome {
public:
    TemporaryHome();
    /// Writes `data` as the file `name` in the configuration folder.
    void write(const QString &name, const QByteArray &data) const;

private:
    QTemporaryDir m_dir;
};

/// The process's temporary home.
const TemporaryHome &home();

} // namespace fuzz
