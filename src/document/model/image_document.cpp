// SPDX-License-Identifier: GPL-3.0-or-later

#include "document/model/image_document.h"

#include "document/model/display_render.h"
#include "document/model/tools/tool_registry.h"
#include "edit/paste_ops.h"
#include "edit/piece_resize.h"
#include "edit/resize_handles.h"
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

QRect ImageDocument::CommittedArea() const {
    const std::pair<int, int> rows = store.ChangedRowSpan();
    if (rows.first > rows.second) return {};
    return QRect(0, rows.first, display.width(), rows.second - rows.first + 1);
}

void ImageDocument::ChangedAll() {
    emit pixelsChanged(display.rect());
}

// The edit transaction ------------------------------------------------------------

void ImageDocument::BeginStep(const QString& name) {
    if (stepOpen) EndStep();
    TakeSnapshot(name);
    stepOpen = true;
}

void ImageDocument::EndStep() {
    if (!stepOpen) return;
    stepOpen = false;
    emit editFinished();
}

QString ImageDocument::UndoName() const {
    return undo.UndoAvailable() ? undo.Slot(undo.UndoCount() - 1).Name : QString();
}

QString ImageDocument::RedoName() const {
    return undo.RedoAvailable() ? undo.RedoSlot(0).Name : QString();
}

// What the selection and clipboard commands may do ----------------------------------

void ImageDocument::SetCommands(const ClipboardCommands& now) {
    if (commands == now) return;
    commands = now;
    emit commandsChanged();
}

void ImageDocument::CommandsAtCreation(bool clipboardHoldsPicture) {
    SetCommands({false, true, true, clipboardHoldsPicture});
}

void ImageDocument::CommandsAtActivation(bool clipboardHoldsPicture) {
    SetCommands({hasSelection, hasSelection, hasSelection, clipboardHoldsPicture});
}

void ImageDocument::ClipboardChanged(bool clipboardHoldsPicture) {
    ClipboardCommands now = commands;
    now.Paste = clipboardHoldsPicture;
    SetCommands(now);
}

// Files ----------------------------------------------------------------------

int ImageDocument::Open(const QString& name) {
    SetFileName(name);
    if (stepOpen) EndStep();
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
    ChangedAll();
    emit editFinished();
    return 0;
}

int ImageDocument::Write() {
    if (maskOn && orientation == 0) {
        // The picture itself carries the reference column from now on.
        StampReferenceColumn(display);
        emit pixelsChanged(ReferenceColumnRect());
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

void ImageDocument::SetKnownFile(const QString& name, const FileStamp& stamp) {
    stampedName = name;
    diskStamp = stamp;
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

namespace {

// A car state kept with a picture fits it: the picture has the size of the
// orientation's mask.
bool FitsCar(const QImage& picture, int orientation) {
    return orientation >= 0 && orientation < OrientationCount &&
           picture.width() == MaskWidth[size_t(orientation)] &&
           picture.height() == MaskHeight[size_t(orientation)];
}

QImage GamePicture(const QImage& picture) {
    return picture.format() == QImage::Format_Indexed8
               ? picture
               : picture.convertToFormat(QImage::Format_Indexed8, GameColorTable());
}

std::vector<tools::UndoHistory::Snapshot> Snapshots(const std::vector<RecoveryStep>& steps) {
    std::vector<tools::UndoHistory::Snapshot> snapshots;
    snapshots.reserve(steps.size());
    for (const RecoveryStep& s : steps)
        if (!s.Picture.isNull())
            snapshots.push_back({GamePicture(s.Picture), s.Orientation,
                                 s.CarImage && FitsCar(s.Picture, s.Orientation), s.Name});
    return snapshots;
}

} // namespace

bool ImageDocument::RestoreRecovered(const RecoveryRecord& record) {
    if (record.Picture.isNull()) return false;
    if (stepOpen) EndStep();
    const bool couldUndo = undo.UndoAvailable(), couldRedo = undo.RedoAvailable();
    // As the document had it: a pasted picture keeps no name of its own.
    fileName = record.FileName;
    unnamed = record.Unnamed || record.FileName.isEmpty() || record.FileName == UnnamedDocumentName;
    if (unnamed)
        SetKnownFile({}, {});
    else
        // Without a stamp every file found there counts as changed: the first save asks.
        SetKnownFile(fileName, record.HasFileStamp ? record.File : FileStamp{});
    hasImage = true;
    store.ReplaceImage(GamePicture(record.Picture));
    display = store.Image;
    work = display.copy();
    orientation = record.Orientation >= 0 && record.Orientation < OrientationCount ? record.Orientation : 0;
    maskOn = record.CarImage && FitsCar(display, orientation);
    hasSelection = false;
    undo.Restore(Snapshots(record.UndoSteps), Snapshots(record.RedoSteps));
    SetModified(true);
    emit sizeChanged();
    emit maskChanged();
    if (couldUndo != undo.UndoAvailable()) emit undoAvailableChanged(undo.UndoAvailable());
    if (couldRedo != undo.RedoAvailable()) emit redoAvailableChanged(undo.RedoAvailable());
    emit selectionChanged();
    ChangedAll();
    emit editFinished();
    return true;
}

void ImageDocument::LoadFromClipboard(const ClipboardPiece& piece, bool throughStore) {
    unnamed = true;
    if (!piece.Ok()) {
        ChangedAll();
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
    ChangedAll();
    emit editFinished();
}

// Edits ----------------------------------------------------------------------

void ImageDocument::TakeSnapshot(const QString& name) {
    SetModified(true);
    const bool wasAvailable = undo.UndoAvailable();
    const bool couldRedo = undo.RedoAvailable();
    // Shared, not copied: the document writes its pictures only through
    // QImage's accessors, so the snapshot keeps the pixels it was given.
    undo.TakeSnapshot(QImage(display), orientation, maskOn, name);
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
    ChangedAll();
}

bool ImageDocument::Undo() {
    if (stepOpen) EndStep();
    const bool wasAvailable = undo.UndoAvailable();
    const bool couldRedo = undo.RedoAvailable();
    // The shown picture moves into the history for Redo; it is replaced
    // here, so nothing writes into it any more.
    std::optional<tools::UndoHistory::Snapshot> state = undo.Undo(display, orientation, maskOn);
    if (state) RestoreState(std::move(*state));
    if (wasAvailable && !undo.UndoAvailable()) emit undoAvailableChanged(false);
    if (!couldRedo && undo.RedoAvailable()) emit redoAvailableChanged(true);
    if (state) emit editFinished();
    return bool(state);
}

bool ImageDocument::Redo() {
    if (stepOpen) EndStep();
    const bool couldUndo = undo.UndoAvailable();
    std::optional<tools::UndoHistory::Snapshot> state = undo.Redo(display, orientation, maskOn);
    if (!state) return false;
    RestoreState(std::move(*state));
    // The picture differs from what was shown, also after a save.
    SetModified(true);
    if (!couldUndo) emit undoAvailableChanged(true);
    if (!undo.RedoAvailable()) emit redoAvailableChanged(false);
    emit editFinished();
    return true;
}

void ImageDocument::Commit(const DrawStep& draw) {
    // A shown picture that is not the store's own may carry more than the
    // store knows of: then all of it may change.
    const bool shownIsStored = display.cacheKey() == store.Image.cacheKey();
    // True-colour displays have no palette to realise before the copies.
    CommitEdit(Target(), draw);
    SetModified(true);
    emit pixelsChanged(shownIsStored ? CommittedArea() : display.rect());
}

void ImageDocument::PenDot(QPoint at, int penSize, uint8_t color) {
    Step(QStringLiteral("Pen"),
         [&] { Commit([&](QImage& picture) { tools::PenDot(picture, at.x(), at.y(), penSize, color); }); });
}

void ImageDocument::PenLine(QPoint from, QPoint to, int penSize, uint8_t color) {
    Step(QStringLiteral("Pen"), [&] {
        Commit([&](QImage& picture) {
            tools::DrawLine(picture, from.x(), from.y(), to.x(), to.y(), penSize, color);
            tools::PenDot(picture, to.x(), to.y(), penSize, color);
        });
    });
}

void ImageDocument::DrawFigure(FigureKind figure, bool filled, const QString& name, QPoint from, QPoint to,
                               int penSize, uint8_t color) {
    Step(name, [&] {
        Commit([&](QImage& picture) {
            tools::FinishShape(picture, {figure, filled, PreviewKind::Figure}, from.x(), from.y(), to.x(),
                               to.y(), penSize, color);
        });
    });
}

void ImageDocument::DrawFigure(ToolKind tool, QPoint from, QPoint to, int penSize, uint8_t color) {
    const Tool::Traits& t = ToolFor(tool).Info();
    if (t.Shape.Figure == FigureKind::None) return;
    DrawFigure(t.Shape.Figure, t.Shape.Filled, t.Name, from, to, penSize, color);
}

bool ImageDocument::Fill(QPoint at, uint8_t color, const QString& name) {
    const std::vector<uint8_t>* mask = maskOn && orientation >= 0 && orientation < OrientationCount
                                           ? &CarMasks::Program()[orientation]
                                           : nullptr;
    if (tools::FillStart(display, at.x(), at.y(), mask) != tools::FillResult::Filled) return false;
    Step(name, [&] { Commit([&](QImage& picture) { tools::FloodFill(picture, at.x(), at.y(), color); }); });
    return true;
}

std::optional<uint8_t> ImageDocument::ColorAt(QPoint at) const {
    if (!display.valid(at)) return std::nullopt;
    // The nearest entry, lowest index on ties: 192..255 give 0.
    return NearestGameIndex(display.pixel(at));
}

void ImageDocument::Clear(uint8_t color) {
    if (!maskOn || !hasImage) return;
    Step(QStringLiteral("Clear"), [&] { Commit([&](QImage& picture) { picture.fill(uint(color)); }); });
}

void ImageDocument::ApplyTransform(Transform transform) {
    if (!hasImage || display.isNull()) return;
    // With a full history the oldest step goes with this one's snapshot; its
    // pixels, held by nothing else then, make the new picture.
    QImage spare;
    if (undo.UndoCount() == tools::UndoHistory::SlotCount) spare = undo.Slot(0).Bitmap;
    static const QString names[] = {QStringLiteral("Rotate"), QStringLiteral("Flip"),
                                    QStringLiteral("Mirror")};
    const QString& name = names[transform == Transform::Rotate ? 0 : transform == Transform::Flip ? 1 : 2];
    Step(name, [&] {
        orientation = int16_t(OrientationAfter(transform, orientation));
        CommitTransform(Target(), transform, &spare);
        SetModified(true);
        if (transform == Transform::Rotate) emit sizeChanged();
        emit maskChanged();
        ChangedAll();
    });
}

bool ImageDocument::FitsOrientation(int k) const {
    return hasImage && k >= 0 && k < OrientationCount && display.width() == MaskWidth[size_t(k)] &&
           display.height() == MaskHeight[size_t(k)];
}

bool ImageDocument::SetCarImage(bool car, int k) {
    if (!hasImage || display.isNull()) return false;
    if (car && !FitsOrientation(k)) return false;
    if (car == maskOn && (!car || k == orientation)) return false;
    Step(QStringLiteral("Car Image"), [&] {
        maskOn = car;
        if (car) {
            orientation = int16_t(k);
            // The store takes the shown picture over and forces the mask.
            CommitStoreEdit(Target(), [](ImageStore&) {});
        }
        SetModified(true);
        ChangedAll();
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
    Step(QStringLiteral("Replace Colour"), [&] {
        Commit([&](QImage& picture) {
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
    ClipboardCommands now = commands;
    now.CutCopyItems = now.CutCopyButtons = now.IntoSelection = true;
    SetCommands(now);
    selectionPiece = QImage();
    if (!rect.IsEmpty()) {
        selectionPiece = QImage(rect.Width(), rect.Height(), QImage::Format_Indexed8);
        selectionPiece.setColorTable(GameColorTable());
        selectionPiece.fill(0u);
    }
    selection = rect;
    emit selectionChanged();
}

void ImageDocument::SelectAll(bool clipboardHoldsPicture) {
    hasSelection = true;
    selection = WholePicture(display.size());
    ClipboardCommands now = commands;
    now.CutCopyItems = now.CutCopyButtons = true;
    now.IntoSelection = clipboardHoldsPicture;
    SetCommands(now);
    emit selectionChanged();
}

void ImageDocument::WithdrawSelection() {
    DropSelection();
    ClipboardCommands now = commands;
    now.CutCopyItems = now.CutCopyButtons = now.IntoSelection = false;
    SetCommands(now);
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
    if (!hasImage || !hasSelection || rect.IsEmpty()) return false;
    Step(QStringLiteral("Cut"), [&] {
        selectionPiece = CopyPiece(display, rect);
        CommitStoreEdit(Target(), [&rect](ImageStore& s) { s.EraseRect(rect.ToQRect()); });
        SetModified(true);
        emit pixelsChanged(rect.ToQRect() & display.rect());
    });
    OfferedPiece();
    return true;
}

bool ImageDocument::Copy() {
    if (!hasImage || !hasSelection || selection.IsEmpty()) return false;
    selectionPiece = CopyPiece(display, selection);
    OfferedPiece();
    return true;
}

void ImageDocument::OfferedPiece() {
    ClipboardCommands now = commands;
    now.Paste = true;
    now.IntoSelection = hasSelection;
    SetCommands(now);
}

void ImageDocument::PasteIntoSelection(const QImage& piece) {
    if (!hasSelection || !hasImage) return;
    Step(QStringLiteral("Paste Into Selection"), [&] {
        selectionPiece = piece;
        const PixelRect rect = selection;
        const uint8_t transparent = transparentIndex;
        Commit([&](QImage& picture) { PasteIntoRect(picture, selectionPiece, rect, transparent); });
    });
}

void ImageDocument::SetSelectionPiece(const QImage& piece) {
    selectionPiece = piece;
}

void ImageDocument::SetTextPiece(const QImage& piece) {
    textPiece = piece;
}

void ImageDocument::DropPiece(const QString& name, const QImage& piece, QPoint center, uint8_t transparent) {
    DropSelection();
    Step(name, [&] { Commit([&](QImage& picture) { DropPieceAt(picture, piece, center, transparent); }); });
}

void ImageDocument::DropPastedPiece(QPoint center) {
    // A copy: the drop must not see the piece change under it.
    const QImage piece = selectionPiece;
    DropPiece(QStringLiteral("Paste"), piece, center, transparentIndex);
}

void ImageDocument::DropTextPiece(QPoint center) {
    if (textPiece.isNull()) return;
    // The text's background is the colour of its top-left pixel.
    const QImage piece = textPiece.format() == QImage::Format_Indexed8
                             ? textPiece
                             : textPiece.convertToFormat(QImage::Format_Indexed8, GameColorTable());
    DropPiece(QStringLiteral("Text"), piece, center, NearestGameIndex(piece.pixel(0, 0)));
}

// The blended piece ---------------------------------------------------------------

void ImageDocument::SetBlendedPiece(const QImage& original) {
    blendedOriginal = original.isNull() || original.format() == QImage::Format_ARGB32
                          ? original
                          : original.convertToFormat(QImage::Format_ARGB32);
    // A picture file comes premultiplied already; every resize of a handle's
    // drag then starts from it as it is.
    blendedPremultiplied = original.isNull() || original.format() == QImage::Format_ARGB32_Premultiplied
                               ? original
                               : blendedOriginal.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    blended.SetPiece(blendedOriginal);
    ++blendedChanges;
    emit floatingPieceChanged();
}

bool ImageDocument::ResizeBlendedPiece(QSize size, bool smooth) {
    if (blendedOriginal.isNull()) return false;
    if (size == blendedOriginal.size()) {
        blended.SetPiece(blendedOriginal);
    } else {
        const QImage resized = ResizePiece(blendedOriginal, blendedPremultiplied, size, smooth);
        if (resized.isNull()) return false;
        blended.SetPiece(resized);
    }
    ++blendedChanges;
    emit floatingPieceChanged();
    return true;
}

void ImageDocument::SetBlendedMapping(ColorMapping mapping) {
    if (mapping == blended.Mapping()) return;
    blended.SetMapping(mapping);
    ++blendedChanges;
    emit floatingPieceChanged();
}

const std::vector<uint8_t>* ImageDocument::ForcedMask() const {
    return maskOn && orientation >= 0 && orientation < OrientationCount ? &CarMasks::Program()[orientation]
                                                                        : nullptr;
}

bool ImageDocument::DropBlendedPiece(QPoint topLeft) {
    if (!hasImage || !blended.HasPiece()) return false;
    // Wholly beside the picture: nothing to land, so no step that would
    // only mark the picture changed.
    if (!QRect(topLeft, blended.Size()).intersects(display.rect())) return false;
    DropSelection();
    // The reserved pixels are left out of the landing, and the commit forces
    // the mask over them all the same.
    const std::vector<uint8_t>* mask = ForcedMask();
    Step(QStringLiteral("Paste Blended"), [&] { Commit(blended.DropStep(topLeft, mask)); });
    return true;
}

// Previews and display -----------------------------------------------------------

void ImageDocument::DrawPreview(const ToolShape& shape, const PixelRect& rect, int penSize) {
    if (shape.Preview == PreviewKind::None) return;
    // The band lies in the box of its corners, widened by the pen (round
    // ends and centred outlines reach half of it out of the box).
    const int reach = penSize / 2 + 1;
    const QRect area = QRect(QPoint(std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom)),
                             QPoint(std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom)))
                           .adjusted(-reach, -reach, reach, reach);
    DrawOnShownPicture(
        [&](QImage& picture) {
            tools::DrawPreview(picture, shape, rect.Left, rect.Top, rect.Right, rect.Bottom, penSize);
        },
        area);
}

void ImageDocument::DrawPreview(ToolKind tool, const PixelRect& rect, int penSize) {
    DrawPreview(ToolFor(tool).Info().Shape, rect, penSize);
}

void ImageDocument::DrawOnShownPicture(const DrawStep& draw, const QRect& area) {
    if (draw) draw(display);
    emit pixelsChanged(area.isNull() ? display.rect() : area & display.rect());
}

const QImage& ImageDocument::Compose(bool pieceFloats) {
    if (pieceFloats) return Compose(selectionPiece, QPoint(selection.Left, selection.Top));
    return ComposeWith(nullptr, QPoint());
}

const QImage& ImageDocument::Compose(const QImage& piece, QPoint topLeft) {
    return ComposeWith(&piece, topLeft);
}

ComposeInput ImageDocument::BaseComposeInput() const {
    ComposeInput input;
    input.Display = &display;
    if (maskOn && orientation == 0 && !unnamed) input.ProtectedSource = &store.Image;
    return input;
}

const QImage& ImageDocument::ComposeBlended(QPoint topLeft) {
    if (!blended.HasPiece() || display.isNull()) return Compose(false);
    const ComposeInput input = BaseComposeInput();
    BlendedComposition now{display.cacheKey(),
                           work.cacheKey(),
                           input.ProtectedSource ? input.ProtectedSource->cacheKey() : 0,
                           topLeft,
                           blendedChanges,
                           ForcedMask()};
    composedIsShown = false;
    if (blendedComposed == now) return work;
    // The drop lands on the shown picture: no rubber band is on it while the
    // piece floats.
    blended.Compose(work, input, display, topLeft, now.Mask);
    const QRect frame(topLeft, blended.Size());
    // The frame one pixel outside the piece and the handles outside the
    // frame, at its corners and the middles of its edges (a light pixel in a
    // dark ring), so that every pixel of the piece shows as it will land.
    DrawSelectionFrame(work, PixelRect::FromQRect(frame.adjusted(-1, -1, 1, 1)));
    const QRect picture = work.rect();
    for (const ResizeHandle h :
         {ResizeHandle::TopLeft, ResizeHandle::Top, ResizeHandle::TopRight, ResizeHandle::Right,
          ResizeHandle::BottomRight, ResizeHandle::Bottom, ResizeHandle::BottomLeft, ResizeHandle::Left}) {
        const QPoint p = HandlePixel(frame, h);
        for (int dy = -HandleRadius; dy <= HandleRadius; ++dy)
            for (int dx = -HandleRadius; dx <= HandleRadius; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (picture.contains(q))
                    work.scanLine(q.y())[q.x()] = dx == 0 && dy == 0 ? FrameLightIndex : FrameDarkIndex;
            }
    }
    now.Work = work.cacheKey();
    blendedComposed = now;
    return work;
}

const QImage& ImageDocument::ComposeWith(const QImage* piece, QPoint topLeft) {
    ComposeInput input = BaseComposeInput();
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
