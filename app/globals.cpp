/*
 * Sets a text area's inner margin by editing the root frame format of its document, and raises
 * NilObjectException for a null area before touching anything.
 */
#include "app/globals.h"

#include "platform/errors.h"

#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFrameFormat>

namespace Globals {

void TextContainerInset(QTextEdit* area, QPointF point) {
    if (area == nullptr)
        throw NilObjectException("The text area for the inset is missing");
    QTextFrame* root = area->document()->rootFrame();
    // frameFormat() hands back a copy, so the new margins reach the frame only when it is written
    // back at the end.
    QTextFrameFormat format = root->frameFormat();
    format.setLeftMargin(point.x());
    format.setRightMargin(point.x());
    format.setTopMargin(point.y());
    format.setBottomMargin(point.y());
    root->setFrameFormat(format);
}

} // namespace Globals
