#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

struct Contesto;

// The computer's host name, its private address and its public address as an outside web page
// reports it, for the configuration window's "Dati Computer" frame.

inline const QString ImpossibileAccederePagina =
    QStringLiteral("(impossibile accedere alla pagina)");
inline const QString ImpossibileTrovareIp = QStringLiteral("(impossibile trovare IP)");

// The page's address: the key PaginaIpPubblico of section [Rete] in the settings file, or
// PaginaIpPubblicoPredefinita when the key is not there.
inline const QString PaginaIpPubblicoPredefinita = QStringLiteral("http://www.tarvenna.it/ip.php");
QUrl PaginaIpPubblico(const Contesto& c);

// The host name; empty, after telling the user, when the system gives none.
QString NomeComputer(Contesto& c);
// The first address the host name resolves to; empty, after telling the user, when it resolves
// to nothing.
QString IpPrivato(Contesto& c);

// The address in a page's text: after the first "var ip =" (exact case), the text between the
// next apostrophe and the one after it; ImpossibileTrovareIp without that line or without two
// apostrophes after it.
QString EstraiIpPubblico(const QByteArray& pagina);

// Fetches the page afresh (never from a cache) over http and gives EstraiIpPubblico of it, or
// ImpossibileAccederePagina when no answer came within `limiteMs` or the server answered with an
// error. The interface keeps processing its events meanwhile.
QString IpPubblico(const QUrl& pagina, int limiteMs = 10000);
