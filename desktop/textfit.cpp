/*
 * Narrows the label's font stretch, at most four times, until its text fits the label's contents
 * width, then applies the font.
 */
#include "desktop/textfit.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace desktop {

void fitTextToWidth(QLabel& label)
{
    QFont font = label.font();
    const int available = label.contentsRect().width();
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int needed = QFontMetrics(font).horizontalAdvance(label.text());
        if (needed <= available)
            break;
        // Example: stretch 100, 180 px free and 200 needed gives 90; each later attempt subtracts
        // one more, and the result never goes below 50.
        const int stretch = (font.stretch() > 0 ? font.stretch() : 100) * available / needed;
        font.setStretch(std::max(50, stretch - attempt));
    }
    label.setFont(font);
}

} // namespace desktop
