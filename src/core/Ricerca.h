#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

// The text a search compares: letter case and accents dropped ("Caffè" reads "caffe"), the
// typographic apostrophes and blanks written as the plain ones, so that what a user types on any
// keyboard finds what another typed or pasted.
QString NormalizzaRicerca(const QString& testo);

// The same on UTF-8 bytes, appended to `destinazione`: the archive's search runs it on every
// movement it reads, so a text of plain ASCII letters (nearly all of them) never becomes a
// QString.
void NormalizzaRicercaUtf8(std::string_view testo, std::string& destinazione);

// The words of a typed search, each normalised, without repeats: a movement is found when every
// one of them appears somewhere in its texts. Blanks of any kind separate words.
QStringList ParoleRicerca(const QString& testo);
