#pragma once

#include <QString>

// Turns an enciphered text of mail.ini (user name, password, sender address) back into plain
// text. The first hexadecimal pair of Source is a start value; every following pair holds one
// character, mixed with the next character of Key (used in turn, round and round) and chained to
// the pair stored before it.
//
// Throws std::runtime_error (a UTF-8 Chinese text that holds nothing of Source or Key) when a
// pair is not hexadecimal, when Source has two characters or fewer, or when Key is empty.
QString UnEncryptString(const QString& Source, const QString& Key);
