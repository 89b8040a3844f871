#pragma once
// Streams PCM or float samples into a RIFF/WAVE file: a 44-byte header first, the samples as
// they arrive, and the RIFF and data sizes written when the file is finished (until then
// both read 0).
#include <QFile>
#include <QString>

namespace quillon {

class WavWriter {
public:
    struct Format {
        int sampleRate = 16000;
        int channels = 1;
        int bitsPerSample = 16; // 8, 16 and 32 for integers; 32 for float
        bool isFloat = false;
    };

    // Creates (truncates) the file and writes the header; throws Error.
    void open(const QString &path, const Format &format);
    // Appends sample bytes (whole frames in the format given to open); throws Error.
    void write(const QByteArray &samples);
    // Writes the sizes into the header and closes the file; throws Error. Harmless when
    // the file is not open.
    void finish();

    bool isOpen() const { return file_.isOpen(); }
    qint64 dataBytes() const { return dataBytes_; }

    // The 44-byte header of a file holding dataBytes bytes of samples.
    static QByteArray header(const Format &format, quint32 dataBytes);

private:
    QFile file_;
    Format format_;
    qint64 dataBytes_ = 0;
};

} // namespace quillon
