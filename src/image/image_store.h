// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The image store of one document window: the picture as a bitmap (`Image`,
// Format_Indexed8 with the game colour table, canonical indices 0..191) and
// as game-palette indices laid out as in a BMP file (`IndexBuffer`: rows
// bottom-up, each `Stride` bytes). Reads and writes BMP files.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#pragma pack(push, 1)
struct BitmapFileHeader { // 14 bytes, little-endian on disk
    uint16_t Type = 0;    // "BM"
    uint32_t Size = 0;
    uint16_t Reserved1 = 0;
    uint16_t Reserved2 = 0;
    uint32_t OffBits = 0;
};
struct BitmapInfoHeader { // 40 bytes
    uint32_t Size = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    uint16_t Planes = 0;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    uint32_t SizeImage = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    uint32_t ClrUsed = 0;
    uint32_t ClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);
static_assert(sizeof(BitmapInfoHeader) == 40);

class ImageStore {
public:
    ImageStore();

    BitmapFileHeader FileHeader;
    BitmapInfoHeader InfoHeader;
    uint32_t PixelBufferSize = 0;
    uint16_t ErrorCode = 0; // 0 or the file message number of the last failed load/save
    std::array<uint32_t, 256> ColorRefs{};
    bool LoadFailed = true;
    QImage Image;
    uint32_t Stride = 0;
    // The bytes of one row of an 8-bit BMP: the width rounded up to 4.
    static constexpr uint32_t RowStride(uint32_t width) { return (width + 3u) & ~3u; }

    // Read-only view of the index buffer (tests and the writer). The edits
    // that run on every commit leave it to be brought up to date here.
    const std::vector<uint8_t>& IndexBuffer() const {
        if (indexStale) SyncIndexBuffer();
        return indexBuffer;
    }

    // Takes over the top-left Image-sized part of `source` (any format; a
    // colour picture is mapped to the nearest game colours). Image's size stays.
    void SetFromBitmap(const QImage& source);
    // Takes over `source` whatever its size.
    void ReplaceImage(const QImage& source);
    // Forces the reserved pixels of orientation `orientation` (0..7) with the
    // program's car masks; in orientation 0 also writes the reference column.
    void ApplyMask(int orientation);
    // Builds the buffers for a picture the caller has put into `Image`.
    void InitFromImage();
    void BuildFileHeader();
    void BuildInfoHeader();
    // Sets every pixel inside `rect` (right/bottom exclusive) to index 255
    // (the background colour, canonical 0 in Image).
    void EraseRect(const QRect& rect);
    // Reverse the order of the rows / of the pixels within each row.
    void FlipRows();
    void MirrorRows();

    // The commands' and the commit's work in one pass over the pixels each,
    // with exactly the pixels of the plain sequence. `maskOrientation` < 0
    // forces no mask.
    //
    // FlipRows(), MirrorRows() or the quarter turn clockwise of Image (as
    // ReplaceImage of the turned picture), then ApplyMask(maskOrientation).
    // The result is a new picture: an undo step may hold the old one. When
    // `spare` is a game-colour picture of the result's size that nothing else
    // holds, its pixels are taken for the result (and `spare` is left empty)
    // instead of new ones.
    void FlipAndMask(int maskOrientation, QImage* spare = nullptr);
    void MirrorAndMask(int maskOrientation, QImage* spare = nullptr);
    void RotateAndMask(int maskOrientation, QImage* spare = nullptr);
    // SetFromBitmap(picture), then ApplyMask(maskOrientation). A picture of
    // Image's size and layout in the game colours is taken over without a
    // copy: only its rows that differ from Image pass the index and mask
    // rules again, and `picture` gets Image's previous pixels back, for the
    // caller to reuse. Any other picture is left as it is.
    void TakeEdited(QImage& picture, int maskOrientation);
    // The first and the last row of Image that the last TakeEdited changed
    // (the whole picture when it took a picture over in another way); the
    // first is greater than the last when no row changed.
    std::pair<int, int> ChangedRowSpan() const;
    // Makes `picture` a copy of Image (the commit's first step). When it is
    // the picture the last TakeEdited handed back and neither has been
    // written since, only the rows that edit changed are copied.
    void CopyImageInto(QImage& picture) const;

    // The ways the transforms move pixels.
    enum class PixelMove { Flip, Mirror, Rotate };

    // File access; results in LoadFailed and ErrorCode (the file message
    // numbers below).
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);

    // How the reader turns a file's pixels into game indices.
    enum class PixelReading {
        ByColour, // each pixel takes the game colour of its colour-table entry (the nearest one)
        ByIndex,  // each pixel keeps its index as a game index; the colour table is not used
    };
    // The reader's work on the whole content of a file, already in memory
    // (LoadFromFile reads the file and hands it here). Same results.
    void LoadFromData(const QByteArray& data, PixelReading reading = PixelReading::ByColour);

    // Where the last LoadFromData found the parts of the file, for a report
    // on it. The colour table: its offset, the bytes of one entry (4; 3 after
    // the 12-byte header of OS/2 1.x) and the entries read.
    struct FileParts {
        int64_t TableOffset = 0;
        int TableEntryBytes = 4;
        int TableEntries = 0;
        // A load that failed because the pixel data ends early: the bytes the
        // picture needs and those the file holds from where they start (both 0
        // for run-length data, whose length only its end tells).
        bool PixelsCutShort = false;
        int64_t PixelBytesNeeded = 0;
        int64_t PixelBytesHeld = 0;
    };
    const FileParts& LastFileParts() const { return fileParts; }

    // The bytes SaveToFile writes for the current picture (headers rebuilt).
    QByteArray EncodeFile();
    // How many bytes of `file` differ from EncodeFile()'s, those missing or
    // beyond its end included; without building the encoded file.
    qsizetype CountDifferencesFromSave(const QByteArray& file);

private:
    // The file and info headers and the game colour table, as a save writes
    // them (StandardPixelOffset bytes), for the headers last built.
    void WriteHeaders(uchar* p) const;

    FileParts fileParts;
    mutable std::vector<uint8_t> indexBuffer;
    // Image is canonical and newer than indexBuffer (which may not yet have
    // PixelBufferSize bytes).
    mutable bool indexStale = false;
    void RefreshIndexBuffer(); // Image -> IndexBuffer
    void SyncIndexBuffer() const;
    // Makes Image a game-table Indexed8 picture if a caller put another one in.
    void EnsureGameImage();
    // Headers, Stride, PixelBufferSize and a zeroed IndexBuffer for Image's size.
    void RebuildBuffers();
    // Stride and PixelBufferSize fit Image's size.
    bool BuffersMatch() const;
    // Copies Image into IndexBuffer, storing 192..255 as 0 in both.
    void CopyImageToIndex();
    // After the store moved Image's pixels in place: 192..255 become 0
    // (unless Image was `canonical` before), the headers fit Image's size, the
    // index buffer follows when asked for.
    void PixelsMoved(bool canonical);
    // Whether Image is still the canonical picture the store last left: its
    // cache key changes with every write into it and with every other picture.
    bool KnownCanonical() const;
    void MarkCanonical();
    qint64 canonicalKey = -1;
    // The forced indices ApplyMask(orientation) applies to Image, or nullptr
    // when it would leave Image alone.
    const std::vector<uint8_t>* ForcedFor(int orientation) const;
    // Whether Image still carries the program's mask of `orientation` as the
    // store last forced it (the same picture, unwritten, the same masks).
    bool KnownMasked(int orientation) const;
    void MarkMasked(int orientation);
    qint64 maskedKey = -1;
    int maskedOrientation = -1;
    uint64_t maskedVersion = 0;
    // Headers, Stride and PixelBufferSize after Image changed its size; the
    // index buffer is zero-filled to the new size when next asked for.
    void SizeChanged();
    void MoveAndMask(PixelMove move, int maskOrientation, QImage* spare);
    std::vector<int> changedRows; // the rows the last TakeEdited changed
    bool changedAll = false;      // ... or all of them
    // What the last TakeEdited left: the picture it handed back and Image.
    qint64 handedBackKey = -1;
    qint64 handedBackImageKey = -1;
};

// The file messages; "%s" stands for the file name. The first nine are the
// classic ones; 10 to 12 name why a file the user named cannot be read.
QString FileMessage(int number);
// Their numbers.
inline constexpr uint16_t MsgTableRead = 1;
inline constexpr uint16_t MsgCreate = 2;
inline constexpr uint16_t MsgHeaderRead = 3;
inline constexpr uint16_t MsgWrite = 4;
inline constexpr uint16_t MsgNotBitmap = 5;
inline constexpr uint16_t MsgTooLarge = 6;
inline constexpr uint16_t MsgNoPalette = 7;
inline constexpr uint16_t MsgNoMemory = 8;
inline constexpr uint16_t MsgNotFound = 10;
inline constexpr uint16_t MsgDirectory = 11;
inline constexpr uint16_t MsgNoPermission = 12;
inline constexpr int FileMessageCount = 12;
// The message with the file name put in place of "%s".
QString FormatFileMessage(int number, const QString& fileName);

// The start of a file the user named, for the reader: its first `limit`
// bytes at most, into `bytes`. Only a regular file is read: opening never
// waits on a FIFO, and a device is never opened. 0, or the message of why
// it cannot be read: MsgNotFound, MsgDirectory, MsgNoPermission, and
// MsgNotBitmap for anything else that is no regular file.
uint16_t ReadFileStart(const QString& fileName, qint64 limit, QByteArray& bytes);

// Writes `bytes` to `fileName` as a save does (safe_file_write.h): 0, or the
// file message number of the failure.
int WriteFileSafely(const QString& fileName, const QByteArray& bytes);
