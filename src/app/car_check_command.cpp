// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/car_check_command.h"

#include "app/settings_file.h"
#include "image/car_file_check.h"
#include "image/car_masks.h"
#include "image/image_store.h"

#include "image/bmp_layout.h"

#include <QCoreApplication>
#include <QTextStream>
#include <algorithm>
#include <exception>

namespace {

struct Outcome {
    QString Text;
    int Status = CarCheckAllOk;
};

Outcome Check(const CarFileFindings& f, const QString& name) {
    if (!f.Readable()) return {UnreadableCarFileText(f, name), CarCheckUnreadable};
    if (f.Clean()) return {QStringLiteral("ok"), CarCheckAllOk};
    return {CarFileProblems(f).join(QStringLiteral("; ")), CarCheckProblem};
}

Outcome Fix(const CarFileFindings& f, ImageStore& store, const QString& path, const QString& name) {
    if (!f.Readable()) return {UnreadableCarFileText(f, name), CarCheckUnreadable};
    // Only what the car rule calls a car is rewritten; anything else keeps
    // every byte.
    if (!f.IsCar()) return {NotCarProblem(f) + QStringLiteral(", left unchanged"), CarCheckProblem};
    // The fix saves in the car's orientation, as the program does; turning
    // it home is the painter's choice.
    const QString turned = f.Orientation != 0
                               ? TurnedCarProblem(f.Orientation) + QStringLiteral(", not turned back")
                               : QString();
    if (f.AsProgramSaves()) // nothing to rewrite
        return turned.isEmpty() ? Outcome{QStringLiteral("ok"), CarCheckAllOk}
                                : Outcome{turned, CarCheckProblem};

    QStringList fixed = CarFileProblems(f);
    if (!turned.isEmpty()) fixed.removeFirst(); // the orientation stays
    FixCarPicture(store, f.Orientation);
    store.SaveToFile(path);
    if (store.ErrorCode != 0) return {FormatFileMessage(store.ErrorCode, name), CarCheckUnreadable};
    QString text = QStringLiteral("fixed: ") + fixed.join(QStringLiteral("; "));
    if (!turned.isEmpty()) text += QStringLiteral("; ") + turned;
    return {text, turned.isEmpty() ? CarCheckAllOk : CarCheckProblem};
}

} // namespace

namespace {

bool NeedsEscape(char16_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == u'\\';
}

} // namespace

QString EscapedFileName(const QString& name) {
    // The usual name has nothing to escape.
    if (std::none_of(name.begin(), name.end(), [](QChar c) { return NeedsEscape(c.unicode()); })) return name;
    QString out;
    out.reserve(name.size() + 8);
    for (const char32_t c : name.toUcs4()) {
        if (c == U'\\') {
            out += QStringLiteral("\\\\");
            continue;
        }
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        if (!control) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        switch (c) {
        case U'\a':
            out += QStringLiteral("\\a");
            break;
        case U'\b':
            out += QStringLiteral("\\b");
            break;
        case U'\t':
            out += QStringLiteral("\\t");
            break;
        case U'\n':
            out += QStringLiteral("\\n");
            break;
        case U'\v':
            out += QStringLiteral("\\v");
            break;
        case U'\f':
            out += QStringLiteral("\\f");
            break;
        case U'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            // Each byte of the character as the name is stored: three octal digits.
            for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
                out += QStringLiteral("\\%1").arg(uint(uint8_t(byte)), 3, 8, QLatin1Char('0'));
        }
    }
    return out;
}

int RunCarCheck(CarCheckMode mode, const QStringList& files, QTextStream& out,
                const CarCheckOptions& options) {
    int status = CarCheckAllOk;
    QByteArray bytes;
    bytes.reserve(qsizetype(bmp::LoadSizeLimit));
    for (const QString& path : files) {
        const QString name = EscapedFileName(path);
        Outcome outcome;
        // The reader needs no more than its size limit to refuse a larger file.
        if (const uint16_t message = ReadFileStart(path, bmp::LoadSizeLimit, bytes); message != 0) {
            outcome = {FormatFileMessage(message, name), CarCheckUnreadable};
        } else {
            // One store per file: nothing of one file stays for the next.
            ImageStore store;
            const CarFileFindings findings = InspectCarFile(bytes, store, options);
            outcome = mode == CarCheckMode::Check ? Check(findings, name) : Fix(findings, store, path, name);
        }
        status = std::max(status, outcome.Status);
        out << name << ": " << outcome.Text << '\n';
        out.flush(); // a long run shows its progress, and a pipe sees every finished file
    }
    return status;
}

int RunCarCheckCommand(CarCheckMode mode, const QStringList& files, const CarCheckOptions& options) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        // The same masks as the program's: the built-in ones, or those placed
        // in the settings directory.
        CarMasks::SetProgram(CarMasks::FromBitmaps(CarMasks::LoadMaskBitmaps(SettingsDirectory())));
    } catch (const std::exception& e) {
        err << "raduzuzi: " << e.what() << '\n';
        return CarCheckUnreadable;
    }
    return RunCarCheck(mode, files, out, options);
}
