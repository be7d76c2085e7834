#include "document/model/image_document.h"

#include "document/model/display_render.h"
#include "edit/paste_ops.h"
#include "image/car_image.h"
#include "image/car_masks.h"
#include "image/car_recognition.h"
#include "image/color_match.h"
#include "image/game_palette.h"
#include "tools/draw_ops.h"
#include "tools/flood_fill.h"

#include <utility>

ImageDocument::ImageDocument(QObject* parent) : QObject(parent) {}

ImageDocument::~ImageDocument() = default;

void ImageDocument::SetColors(uint8_t fore, uint8_t back, uint8_t transparent) {
    foreIndex = fore;
    backIndex = back;
    transparentIndex = transparent;
}

CommitTarget ImageDocument::Target() {
    return {display, work, store, maskOn, orientation};
}

void ImageDocument::SetModified(bool on) {
    if (modified == on) return;
    modified = on;
    emit modifiedChanged(on);
}

template <typename Change> void ImageDocument::Edit(Snapshot snapshot, Change&& change) {
    if (snapshot == Snapshot::Take) TakeSnapshot();
    change();
    SetModified(true);
    emit pixelsChanged();
}

// Files ----------------------------------------------------------------------

int ImageDocument::Open(const QString& name) {
    SetFileName(name);
    store.LoadFromFile(name);
    if (store.LoadFailed) return store.ErrorCode;
    diskStamp = FileStamp::Of(name);
    stampedName = name;
    hasImage = true;
    display = store.Image.copy();
    if (display.format() != QImage::Format_Indexed8)
        display = display.convertToFormat(QImage::Format_Indexed8, GameColorTable());
    work = display.copy();
    orientation = 0;
    // The program's car rule, which also knows a car the program has saved;
    // the first edit forces whatever few pixels its mask changes.
    const int recognized = RecognizeCar(display).Orientation;
    if (recognized >= 0) {
        orientation = int16_t(recognized);
        maskOn = true;
    }
    emit sizeChanged();
    emit maskChanged();
    emit pixelsChanged();
    return 0;
}

int ImageDocument::Write() {
    if (maskOn && orientation == 0) {
        // The picture itself carries the reference column from now on.
        StampReferenceColumn(display);
        emit pixelsChanged();
    }
    store.ReplaceImage(display);
    // The whole file is encoded before anything is written.
    const QByteArray bytes = store.EncodeFile();
    store.ErrorCode = uint16_t(WriteFileSafely(fileName, bytes));
    if (store.ErrorCode != 0) return store.ErrorCode; // not on disk: still changed
    diskStamp = FileStamp::OfBytes(bytes);
    stampedName = fileName;
    SetModified(false);
    return 0;
}

bool ImageDocument::FileChangedOnDisk() const {
    if (stampedName.isEmpty() || stampedName != fileName) return false;
    const FileStamp now = FileStamp::Of(fileName);
    return now.Exists && now != diskStamp;
}

void ImageDocument::SetFileName(const QString& name) {
    fileName = name;
    // A picture that never had a file carries the placeholder name; a saved
    // desktop may also reopen a file of that very name.
    unnamed = name == UnnamedDocumentName;
}

void ImageDocument::LoadFromClipboard(const ClipboardPiece& piece, bool throughStore) {
    unnamed = true;
    if (!piece.Ok()) {
        emit pixelsChanged();
        return;
    }
    display = piece.Image;
    hasImage = true;
    SetModified(true);
    store.Image = piece.Image;
    work = display.copy();
    // The car rule in orientation 0: its corner test on the picture's own
    // colours, the fit to the mask on its game colours.
    maskOn = RecognizeCar(piece.Image, piece.Original).Orientation == 0;
    orientation = 0;
    store.InitFromImage(); // no mask yet
    display = store.Image;
    emit sizeChanged();
    emit maskChanged();
    if (throughStore) {
        // Through the store twice: the text's colours become game colours
        // and the mask applies; the picture ends as it was.
        ApplyTransform(Transform::Flip);
        ApplyTransform(Transform::Flip);
    }
    emit pixelsChanged();
}

// Edits ----------------------------------------------------------------------

void ImageDocument::TakeSnapshot() {
    SetModified(true);
    const bool wasAvailable = undo.UndoAvailable();
    const bool couldRedo = undo.RedoAvailable();
    // Shared, not copied: the document writes its pictures only through
    // QImage's accessors, so the snapshot keeps the pixels it was given.
    undo.TakeSnapshot(QImage(display), orientation, maskOn);
    if (!wasAvailable) emit undoAvailableChanged(true);
    if (couldRedo) emit redoAvailableChanged(false);
}

void ImageDocument::RestoreState(tools::UndoHistory::Snapshot state) {
    orientation = state.Orientation;
    maskOn = state.MaskOn;
    work = std::move(state.Bitmap);
    // The snapshot shows the mask already; it is not forced again.
    store.ReplaceImage(work);
    display = store.Image;
    emit sizeChanged();
    emit maskChanged();
    emit pixelsChanged();
}

bool ImageDocument::Undo() {
    const bool wasAvailable = undo.UndoAvailable();
    const bool couldRedo = undo.RedoAvailable();
    // The shown picture moves into the history for Redo; it is replaced
    // here, so nothing writes into it any more.
    std::optional<tools::UndoHistory::Snapshot> state = undo.Undo(display, orientation, maskOn);
    if (state) RestoreState(std::move(*state));
    if (wasAvailable && !undo.UndoAvailable()) emit undoAvailableChanged(false);
    if (!couldRedo && undo.RedoAvailable()) emit redoAvailableChanged(true);
    return bool(state);
}

bool ImageDocument::Redo() {
    const bool couldUndo = undo.UndoAvailable();
    std::optional<tools::UndoHistory::Snapshot> state = undo.Redo(display, orientation, maskOn);
    if (!state) return false;
    RestoreState(std::move(*state));
    // The picture differs from what was shown, also after a save.
    SetModified(true);
    if (!couldUndo) emit undoAvailableChanged(true);
    if (!undo.RedoAvailable()) emit redoAvailableChanged(false);
    return true;
}

void ImageDocument::Commit(const DrawStep& draw) {
    // True-colour displays have no palette to realise before the copies.
    CommitEdit(Target(), draw);
    emit pixelsChanged();
}

void ImageDocument::PenDot(QPoint at, int penSize, uint8_t color) {
    Edit(Snapshot::None, [&] {
        CommitEdit(Target(),
                   [&](QImage& picture) { tools::PenDot(picture, at.x(), at.y(), penSize, color); });
    });
}

void ImageDocument::DrawFigure(ToolKind tool, QPoint from, QPoint to, int penSize, uint8_t color) {
    Edit(Snapshot::Take, [&] {
        CommitEdit(Target(), [&](QImage& picture) {
            tools::FinishShape(picture, tool, from.x(), from.y(), to.x(), to.y(), penSize, color);
        });
    });
}

bool ImageDocument::Fill(QPoint at, uint8_t color) {
    const std::vector<uint8_t>* mask = maskOn && orientation >= 0 && orientation < OrientationCount
                                           ? &CarMasks::Program()[orientation]
                                           : nullptr;
    if (tools::FillStart(display, at.x(), at.y(), mask) != tools::FillResult::Filled) return false;
    Edit(Snapshot::Take, [&] {
        CommitEdit(Target(), [&](QImage& picture) { tools::FloodFill(picture, at.x(), at.y(), color); });
    });
    return true;
}

std::optional<uint8_t> ImageDocument::ColorAt(QPoint at) const {
    if (!display.valid(at)) return std::nullopt;
    // The nearest entry, lowest index on ties: 192..255 give 0.
    return NearestGameIndex(display.pixel(at));
}

void ImageDocument::Clear(uint8_t color) {
    if (!maskOn || !hasImage) return;
    Edit(Snapshot::Take, [&] { CommitEdit(Target(), [&](QImage& picture) { picture.fill(uint(color)); }); });
}

void ImageDocument::ApplyTransform(Transform transform) {
    if (!hasImage || display.isNull()) return;
    // With a full history the oldest step goes with this one's snapshot; its
    // pixels, held by nothing else then, make the new picture.
    QImage spare;
    if (undo.UndoCount() == tools::UndoHistory::SlotCount) spare = undo.Slot(0).Bitmap;
    Edit(Snapshot::Take, [&] {
        orientation = int16_t(OrientationAfter(transform, orientation));
        CommitTransform(Target(), transform, &spare);
    });
    if (transform == Transform::Rotate) emit sizeChanged();
    emit maskChanged();
}

bool ImageDocument::FitsOrientation(int k) const {
    return hasImage && k >= 0 && k < OrientationCount && display.width() == MaskWidth[size_t(k)] &&
           display.height() == MaskHeight[size_t(k)];
}

bool ImageDocument::SetCarImage(bool car, int k) {
    if (!hasImage || display.isNull()) return false;
    if (car && !FitsOrientation(k)) return false;
    if (car == maskOn && (!car || k == orientation)) return false;
    Edit(Snapshot::Take, [&] {
        maskOn = car;
        if (car) {
            orientation = int16_t(k);
            // The store takes the shown picture over and forces the mask.
            CommitStoreEdit(Target(), [](ImageStore&) {});
        }
    });
    emit maskChanged();
    return true;
}

bool ImageDocument::ReplaceColor(uint8_t from, uint8_t to) {
    if (!hasImage || display.isNull() || display.format() != QImage::Format_Indexed8) return false;
    const uint8_t old = CanonicalIndex(from);
    if (CanonicalIndex(to) == old) return false;
    const QRect area =
        hasSelection && !selection.IsEmpty() ? selection.ToQRect() & display.rect() : display.rect();
    auto holdsOld = [&](const QImage& picture) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const uchar* row = picture.constScanLine(y);
            for (int x = area.left(); x <= area.right(); ++x)
                if (CanonicalIndex(row[x]) == old) return true;
        }
        return false;
    };
    if (area.isEmpty() || !holdsOld(display)) return false;
    Edit(Snapshot::Take, [&] {
        CommitEdit(Target(), [&](QImage& picture) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                uchar* row = picture.scanLine(y);
                for (int x = area.left(); x <= area.right(); ++x)
                    if (CanonicalIndex(row[x]) == old) row[x] = to;
            }
        });
    });
    return true;
}

// Selection and pieces ---------------------------------------------------------

void ImageDocument::Select(const PixelRect& rect) {
    hasSelection = true;
    selectionPiece = QImage();
    if (!rect.IsEmpty()) {
        selectionPiece = QImage(rect.Width(), rect.Height(), QImage::Format_Indexed8);
        selectionPiece.setColorTable(GameColorTable());
        selectionPiece.fill(0u);
    }
    selection = rect;
    emit selectionChanged();
}

void ImageDocument::SelectAll() {
    hasSelection = true;
    selection = WholePicture(display.size());
    emit selectionChanged();
}

void ImageDocument::DropSelection() {
    if (!hasSelection) return;
    hasSelection = false;
    emit selectionChanged();
}

void ImageDocument::MoveSelection(const PixelRect& rect) {
    if (selection == rect) return;
    selection = rect;
    emit selectionChanged();
}

bool ImageDocument::Cut() {
    const PixelRect rect = selection;
    if (!hasImage || rect.IsEmpty()) return false;
    TakeSnapshot();
    selectionPiece = CopyPiece(display, rect);
    CommitStoreEdit(Target(), [&rect](ImageStore& s) { s.EraseRect(rect.ToQRect()); });
    emit pixelsChanged();
    return true;
}

bool ImageDocument::Copy() {
    if (!hasImage || selection.IsEmpty()) return false;
    selectionPiece = CopyPiece(display, selection);
    return true;
}

void ImageDocument::PasteIntoSelection(const QImage& piece) {
    if (!hasSelection || !hasImage) return;
    Edit(Snapshot::Take, [&] {
        selectionPiece = piece;
        const PixelRect rect = selection;
        const uint8_t transparent = transparentIndex;
        CommitEdit(Target(),
                   [&](QImage& picture) { PasteIntoRect(picture, selectionPiece, rect, transparent); });
    });
}

void ImageDocument::SetSelectionPiece(const QImage& piece) {
    selectionPiece = piece;
}

void ImageDocument::SetTextPiece(const QImage& piece) {
    textPiece = piece;
}

void ImageDocument::DropPiece(const QImage& piece, QPoint center, uint8_t transparent) {
    DropSelection();
    Edit(Snapshot::Take, [&] {
        CommitEdit(Target(), [&](QImage& picture) { DropPieceAt(picture, piece, center, transparent); });
    });
}

void ImageDocument::DropPastedPiece(QPoint center) {
    // A copy: the drop must not see the piece change under it.
    const QImage piece = selectionPiece;
    DropPiece(piece, center, transparentIndex);
}

void ImageDocument::DropTextPiece(QPoint center) {
    if (textPiece.isNull()) return;
    // The text's background is the colour of its top-left pixel.
    const QImage piece = textPiece.format() == QImage::Format_Indexed8
                             ? textPiece
                             : textPiece.convertToFormat(QImage::Format_Indexed8, GameColorTable());
    DropPiece(piece, center, NearestGameIndex(piece.pixel(0, 0)));
}

// Previews and display -----------------------------------------------------------

void ImageDocument::DrawPreview(ToolKind tool, const PixelRect& rect, int penSize) {
    DrawOnShownPicture([&](QImage& picture) {
        tools::DrawPreview(picture, tool, rect.Left, rect.Top, rect.Right, rect.Bottom, penSize);
    });
}

void ImageDocument::DrawOnShownPicture(const DrawStep& draw) {
    if (draw) draw(display);
    emit pixelsChanged();
}

const QImage& ImageDocument::Compose(bool pieceFloats) {
    if (pieceFloats) return Compose(selectionPiece, QPoint(selection.Left, selection.Top));
    return ComposeWith(nullptr, QPoint());
}

const QImage& ImageDocument::Compose(const QImage& piece, QPoint topLeft) {
    return ComposeWith(&piece, topLeft);
}

const QImage& ImageDocument::ComposeWith(const QImage* piece, QPoint topLeft) {
    ComposeInput input;
    input.Display = &display;
    if (maskOn && orientation == 0 && !unnamed) input.ProtectedSource = &store.Image;
    input.HasSelection = hasSelection;
    input.Selection = selection;
    input.Piece = piece;
    input.PiecePos = topLeft;
    // Nothing to add: the shown picture is the composition itself, not
    // copied (the protected areas come from the store, which holds the very
    // same pixels after every commit), and the work picture stays the edits'.
    const bool protectedAsShown =
        !input.ProtectedSource || input.ProtectedSource->cacheKey() == display.cacheKey();
    composedIsShown = !input.HasSelection && !input.Piece && protectedAsShown;
    if (composedIsShown) return display;
    // True-colour displays have no palette to realise before the copies.
    ComposeWorkBitmap(work, input);
    return work;
}
