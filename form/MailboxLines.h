#pragma once

#include <QStringList>

// Two lines of the request window end in the request mailbox's address: the header's second
// line and the footer's first. Each grows with the address up to its parent's right edge, and
// what would pass that edge is cut. The texts before the address of the lines that would cut
// `mailbox`, measured in the window's own fonts (so a QGuiApplication must exist); empty when
// the address shows whole in both.
QStringList linesCuttingMailbox(const QString& mailbox);
