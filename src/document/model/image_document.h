// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One picture being edited, without any window: the image store, the picture
// as shown (which may carry a rubber band), the work and rotate scratch
// pictures, the car state (orientation, mask), the file name, the modified
// flag, the undo history, the selection with its pieces and the three colour
// indices the edits draw with.
//
// Every undo step begins and ends in one edit transaction (BeginStep ..
// EndStep, with the step's name), every change of pixels goes through one
// commit (compose, the store takes the result, the car mask is forced, the
// shown picture follows), and the document says what changed with its
// signals; whoever shows it repaints the rectangle pixelsChanged names.
// Pictures are QImage::Format_Indexed8 with the game colour table.

#include "document/model/blended_piece_preview.h"
#include "document/model/edit_cycle.h"
#include "document/model/recovery_record.h"
#include "edit/clipboard_image.h"
#include "edit/transforms.h"
#include "image/file_stamp.h"
#include "image/image_store.h"
#include "image/pixel_rect.h"
#include "tools/tool_kind.h"
#include "tools/undo_history.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>

// The caption and file name of a picture that was pasted as a new image and
// never saved.
inline const QString UnnamedDocumentName = QStringLiteral("NONAME");

class ImageDocument : public QObject {
    Q_OBJECT
public:
    explicit ImageDocument(QObject* parent = nullptr);
    ~ImageDocument() override;

    // --- State ---

    // A picture was loaded (from a file or the clipboard).
    bool HasImage() const { return hasImage; }
    // The picture as shown; between the presses and releases of a drag it
    // carries the inverted rubber band.
    const QImage& Picture() const { return display; }
    const ImageStore& Store() const { return store; }
    // The last composition (Compose) or the scratch of the last edit.
    const QImage& WorkPicture() const { return composedIsShown ? display : work; }
    QSize Size() const { return display.size(); }

    int16_t Orientation() const { return orientation; }
    // The picture is a car image: every edit forces the mask of its orientation.
    bool MaskOn() const { return maskOn; }

    const QString& FileName() const { return fileName; }
    // Pasted as a new image and never saved: saving asks for a name, and the
    // protected areas are not taken from the store while painting.
    bool IsUnnamed() const { return unnamed; }
    bool Modified() const { return modified; }

    // The name of the newest undo step ("Pen", "Flip", ...); empty when there is none.
    QString UndoName() const;
    // The name of the step Redo would bring again; empty when there is none.
    QString RedoName() const;

    bool UndoAvailable() const { return undo.UndoAvailable(); }
    // -1 when no snapshot is held, otherwise 1 to 11.
    int16_t UndoCount() const { return undo.UndoCount(); }
    // Undo took steps back that Redo can bring again (until the next edit).
    bool RedoAvailable() const { return undo.RedoAvailable(); }
    int RedoCount() const { return undo.RedoCount(); }
    const tools::UndoHistory& UndoStates() const { return undo; }

    bool HasSelection() const { return hasSelection; }
    // The selection (right and bottom exclusive); it keeps its last value
    // when the selection is dropped, and follows a floating pasted piece.
    const PixelRect& Selection() const { return selection; }
    // The selected, cut, copied or pasted piece.
    const QImage& SelectionPiece() const { return selectionPiece; }
    // The text tool's piece.
    const QImage& TextPiece() const { return textPiece; }

    // Whether the selection and clipboard commands may act. These follow
    // moments rather than the state they describe (a selection finished
    // with the mouse, Select All, a cut, the window's activation, ...), so
    // the document keeps them; see the moments below. Every command still
    // tests the selection and the clipboard itself.
    struct ClipboardCommands {
        bool CutCopyItems = false;  // the Cut and Copy menu items
        bool CutCopyButtons = true; // and their buttons
        bool IntoSelection = true;
        bool Paste = false; // the Paste submenu and its button
        friend bool operator==(const ClipboardCommands&, const ClipboardCommands&) = default;
    };
    const ClipboardCommands& Commands() const { return commands; }
    // The window was made, or became active, with `clipboardHoldsPicture`.
    void CommandsAtCreation(bool clipboardHoldsPicture);
    void CommandsAtActivation(bool clipboardHoldsPicture);
    // The clipboard changed while the window is active, or was emptied.
    void ClipboardChanged(bool clipboardHoldsPicture);

    uint8_t ForeIndex() const { return foreIndex; }
    uint8_t BackIndex() const { return backIndex; }
    uint8_t TransparentIndex() const { return transparentIndex; }
    void SetForeIndex(uint8_t index) { foreIndex = index; }
    void SetBackIndex(uint8_t index) { backIndex = index; }
    void SetTransparentIndex(uint8_t index) { transparentIndex = index; }
    void SetColors(uint8_t fore, uint8_t back, uint8_t transparent);

    // --- Files ---

    // Reads `name` into the document; 0, or the number of the file message
    // that says why it failed (the document then holds no picture).
    int Open(const QString& name);
    // Writes the picture to FileName(); 0, or the file message number (the
    // document then stays modified).
    int Write();
    // The name a save writes to from now on.
    void SetFileName(const QString& name);
    // The file a save would write over is no longer what this document read
    // or wrote there last: another program changed it (its size or bytes).
    // False for a file that is gone and for a name the document has not
    // read or written yet (Save As).
    bool FileChangedOnDisk() const;
    // The file as this document read or wrote it last, and its name then
    // (empty when it has read or written none). A document brought back from
    // its crash recovery record takes the stamp the record kept, so that the
    // first save over a file changed since asks.
    const FileStamp& KnownFileStamp() const { return diskStamp; }
    const QString& KnownFileName() const { return stampedName; }
    void SetKnownFile(const QString& name, const FileStamp& stamp);

    // A document brought back from its crash recovery record: the picture,
    // the name (or none), the car state, the undo and redo steps, and the
    // file as the record knew it, so that the first save over a file that
    // changed since asks. It counts as modified, so that a save writes it.
    // A car state that does not fit its picture's size is dropped. False,
    // and nothing changed, for a record without a picture.
    bool RestoreRecovered(const RecoveryRecord& record);

    // Paste As New Image: `piece` becomes the picture, unnamed and modified;
    // a piece the car rule takes for a car in orientation 0 is a car image.
    // With `throughStore` the picture also passes the store twice by two
    // flips (two undo steps), as a text pasted as an image does. A piece
    // without a picture leaves the document empty but unnamed.
    void LoadFromClipboard(const ClipboardPiece& piece, bool throughStore = false);

    // --- The edit transaction ---

    // Every undo step begins here, before its first change: the shown
    // picture becomes the undo step `name` ("Pen", "Flip", ...) and the
    // document counts as modified. A step begun while another is open
    // ends that one first.
    void BeginStep(const QString& name);
    // ... and ends here, after its last change: editFinished follows.
    void EndStep();
    bool InStep() const { return stepOpen; }
    // One whole step: BeginStep, `change`, EndStep. Inside an open step the
    // change joins it instead.
    template <typename Change> void Step(const QString& name, Change&& change) {
        if (stepOpen) {
            change();
            return;
        }
        BeginStep(name);
        change();
        EndStep();
    }

    // A step of no changes of its own: the shown picture onto the undo
    // history, the document modified. (What BeginStep does first.)
    void TakeSnapshot(const QString& name = {});
    // The newest undo step comes back (picture, size, orientation); false
    // when there was none. The picture it replaces waits for Redo.
    bool Undo();
    // What the last undo took back comes again (picture, size, orientation)
    // and counts as a change; false when there was nothing to redo.
    bool Redo();

    // The commit sequence: `draw` on the work picture composed from the shown
    // one, the store takes it over, the car mask is forced, the shown picture
    // follows; pixelsChanged names the rows that changed. It belongs to the
    // step that is open; the document counts as modified.
    void Commit(const DrawStep& draw);

    // One pen mark, committed (inside the pen's step, or a step of its own).
    void PenDot(QPoint at, int penSize, uint8_t color);
    // The pen's line from `from` to `to` with its width and round ends, then
    // the mark at `to`: one move of a stroke, committed.
    void PenLine(QPoint from, QPoint to, int penSize, uint8_t color);
    // The committed figure from `from` to `to` (a line, or a rectangle or
    // ellipse in the box of the two corners), as the step `name`.
    void DrawFigure(FigureKind figure, bool filled, const QString& name, QPoint from, QPoint to, int penSize,
                    uint8_t color);
    // The same for the figure tool `tool` of the tool registry, under its name.
    void DrawFigure(ToolKind tool, QPoint from, QPoint to, int penSize, uint8_t color);
    // Flood fill from `at` as the step `name`; outside the picture and on a
    // protected pixel nothing happens (false), not even an undo step.
    bool Fill(QPoint at, uint8_t color, const QString& name = QStringLiteral("Floodfill"));
    // The colour under `at` as a game index (nearest entry, lowest on ties),
    // nothing beside the picture.
    std::optional<uint8_t> ColorAt(QPoint at) const;
    // Clear of a car image: the whole picture in `color`, one undo step, the
    // mask forced. Nothing for other pictures.
    void Clear(uint8_t color);

    // Rotate, Flip or Mirror, with its undo step and the orientation it leads to.
    void ApplyTransform(Transform transform);

    // Image > Car Image: the picture becomes a car image of `orientation`
    // (nothing for another orientation's size), or with `car` false no car
    // image, whose pixels no mask forces any more. One undo step, which
    // brings the previous car state back; the mask of a car is forced at
    // once. False, and no undo step, when nothing would change or the size
    // does not fit.
    bool SetCarImage(bool car, int orientation);
    // Whether the picture has the size of `orientation` (0..7).
    bool FitsOrientation(int orientation) const;

    // Replace Colour: every pixel of colour `from` becomes `to`, within the
    // selection (the whole picture without one, or with one of no pixels);
    // one undo step, the mask forced. Colours are compared as canonical
    // indices (0 and 192..255 are one colour). False, and no undo step, when
    // no pixel there has colour `from` or both are the same colour.
    bool ReplaceColor(uint8_t from, uint8_t to);

    // --- Selection and pieces ---

    // A selection finished with the mouse: its piece starts blank; Cut, Copy
    // and Paste Into Selection may act.
    void Select(const PixelRect& rect);
    // Select All: Cut and Copy may act, Paste Into Selection when the
    // clipboard holds a picture.
    void SelectAll(bool clipboardHoldsPicture = false);
    // No selection (the rectangle keeps its value).
    void DropSelection();
    // The Arrow or the Selection tool was chosen: no selection, and Cut,
    // Copy and Paste Into Selection may not act.
    void WithdrawSelection();
    // The rectangle follows a floating piece; the selection stays as it is.
    void MoveSelection(const PixelRect& rect);

    // Cut: the selected pixels become the piece and are erased to the
    // background, one undo step. Copy: the piece only. Both let the Paste
    // items act. False (nothing done) without a picture or with an empty
    // rectangle or without a selection.
    bool Cut();
    bool Copy();
    // Paste Into Selection: `piece` becomes the selection's piece and fills
    // the selection (stretched when its size differs), the transparent
    // colour letting the picture through; one undo step.
    void PasteIntoSelection(const QImage& piece);

    void SetSelectionPiece(const QImage& piece);
    void SetTextPiece(const QImage& piece);
    // The drops of the floating pieces centred on `center`, each one undo step.
    // The pasted piece has the transparent colour, the text piece the colour
    // of its top-left pixel.
    void DropPastedPiece(QPoint center);
    void DropTextPiece(QPoint center);

    // --- The blended piece ---

    // A true-colour picture with alpha (a logo) that floats over the picture
    // until it is dropped blended into it: `original` as it came, kept as
    // ARGB32 (a null picture lets it go). It starts at its own size.
    void SetBlendedPiece(const QImage& original);
    bool HasBlendedPiece() const { return blended.HasPiece(); }
    const QImage& BlendedOriginal() const { return blendedOriginal; }
    const QImage& BlendedPiece() const { return blended.Piece(); }
    QSize BlendedPieceSize() const { return blended.Size(); }
    // The piece at `size`, resized from the original (smoothly or by the
    // nearest pixel); false, and the piece as it was, when that size cannot
    // be made.
    bool ResizeBlendedPiece(QSize size, bool smooth);
    // How its colours become game colours, in the preview and the drop.
    void SetBlendedMapping(ColorMapping mapping);
    ColorMapping BlendedMapping() const { return blended.Mapping(); }
    // The drop with the piece's top-left corner at `topLeft`: blended onto
    // the picture under it and mapped to the game colours, the reserved
    // pixels left alone, one undo step "Paste Blended". A piece that covers
    // no pixel of the picture changes nothing and makes no step (false).
    bool DropBlendedPiece(QPoint topLeft);

    // --- Previews and display ---

    // The inverted rubber band of a tool of `shape` over the shown picture;
    // drawn twice it leaves every pixel as it was.
    void DrawPreview(const ToolShape& shape, const PixelRect& rect, int penSize);
    // ... of the tool `tool` of the tool registry.
    void DrawPreview(ToolKind tool, const PixelRect& rect, int penSize);
    // Draws on the shown picture only, as a rubber band does: nothing reaches
    // the store, the next commit wipes it. `area` holds every pixel `draw`
    // may change (null: the whole picture).
    void DrawOnShownPicture(const DrawStep& draw, const QRect& area = QRect());
    // Composes the picture for the screen into the work picture: the shown
    // picture, the protected areas of a named home-orientation car from the
    // store, the selection frame, and the pasted piece at the selection's
    // corner when `pieceFloats`. Returns the work picture, or the shown
    // picture itself when nothing is added to it.
    const QImage& Compose(bool pieceFloats);
    // The same with `piece` floating opaque with its corner at `topLeft`.
    const QImage& Compose(const QImage& piece, QPoint topLeft);
    // The same with the blended piece at `topLeft` as its drop will leave
    // the picture, its frame around it and its resize handles on its edges.
    const QImage& ComposeBlended(QPoint topLeft);

signals:
    void modifiedChanged(bool modified);
    // An edit ended: a step, an undo or a redo, a new picture. What keeps a
    // copy of the document (the crash recovery) takes it now.
    void editFinished();
    // What the selection and clipboard commands may do changed.
    void commandsChanged();
    void undoAvailableChanged(bool available);
    void redoAvailableChanged(bool available);
    // The selection appeared, went or moved; its frame is part of the composition.
    void selectionChanged();
    // The picture was replaced and may have another size (open, paste as new
    // image, rotate, undo): a view fits itself to it again.
    void sizeChanged();
    // The car state (mask on, orientation) may have changed.
    void maskChanged();
    // The blended piece came, went, or changed its size or its colours.
    void floatingPieceChanged();
    // Pixels of the shown picture changed, all of them inside `area` (image
    // pixels; the whole picture when it was replaced).
    void pixelsChanged(const QRect& area);

private:
    CommitTarget Target();
    // The rows the last commit changed, as a rectangle across the picture.
    QRect CommittedArea() const;
    void ChangedAll();
    void SetCommands(const ClipboardCommands& now);
    void SetModified(bool on);
    // The picture, orientation and mask of an undo or redo step become the document's.
    void RestoreState(tools::UndoHistory::Snapshot state);
    void DropPiece(const QString& name, const QImage& piece, QPoint center, uint8_t transparent);
    // Cut or Copy put the piece on the clipboard: the Paste items may act.
    void OfferedPiece();
    const QImage& ComposeWith(const QImage* piece, QPoint topLeft);
    ComposeInput BaseComposeInput() const;
    // The car mask that edits force now; nullptr for a picture without one.
    const std::vector<uint8_t>* ForcedMask() const;

    bool hasImage = false;
    QImage display;
    QImage work;
    QImage rotateScratch;
    bool composedIsShown = false; // the last composition added nothing to the shown picture
    ImageStore store;
    int16_t orientation = 0;
    bool maskOn = false;
    QString fileName;
    // The file as this document read or wrote it last, and its name then.
    FileStamp diskStamp;
    QString stampedName;
    bool unnamed = false;
    bool modified = false;
    tools::UndoHistory undo;
    bool stepOpen = false;
    ClipboardCommands commands;
    bool hasSelection = false;
    PixelRect selection;
    QImage selectionPiece;
    QImage textPiece;
    QImage blendedOriginal;
    // The same pixels premultiplied, made once: what a smooth resize averages.
    QImage blendedPremultiplied;
    BlendedPiecePreview blended;
    // The blended piece changed its pixels or its colours (each change counts).
    quint64 blendedChanges = 0;
    // What the last composition with the blended piece was made of: the
    // same again, and the work picture untouched since, is the same picture
    // (a paint after the repaint of a move asks for it once more).
    struct BlendedComposition {
        qint64 Display = 0, Work = 0, Protected = 0;
        QPoint TopLeft;
        quint64 Changes = 0;
        const std::vector<uint8_t>* Mask = nullptr;
        friend bool operator==(const BlendedComposition&, const BlendedComposition&) = default;
    };
    std::optional<BlendedComposition> blendedComposed;
    uint8_t foreIndex = 1;
    uint8_t backIndex = 31;
    uint8_t transparentIndex = 0;
};
