#pragma once

class QLabel;

namespace desktop {

// The windows are laid out for faces that a machine may not have. When the
// fallback face is wider, the label's font is narrowed until its whole
// text fits the label's width, which keeps the label's size and place.
void fitTextToWidth(QLabel& label);

} // namespace desktop
