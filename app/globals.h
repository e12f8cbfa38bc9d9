#pragma once
// Global helpers of the application shell. The data folder lives with the settings store
// (settings/data_folder.h); the ones here need Qt Widgets.

#include <QPointF>

class QTextEdit;

namespace Globals {

// Sets the inner margin between a text area's frame and its text: point.x() points left and
// right, point.y() points above and below. The margin belongs to the document's root frame, so it
// scrolls with the text, applies at once to text already there, and stays when the text is
// replaced through a cursor (QTextDocument::clear() would reset it). Raises NilObjectException
// for a null area.
void TextContainerInset(QTextEdit* area, QPointF point);

} // namespace Globals
