#pragma once

#include <QString>

struct Contesto;

// What the about window tells of the program. The maker, the web address and the licence are not
// built in: they are read from section [Informazioni] of the settings file "Tarvenna.inf" (keys
// Produttore, SitoWeb, Licenza), so whoever installs the program can state them; a key left out
// reads as its default.
struct InformazioniProgramma {
    QString NomeProgramma;
    QString Versione;
    QString Produttore;
    QString SitoWeb;  // empty when none is set
    QString Licenza;
};

inline const QString SezioneInformazioni = QStringLiteral("Informazioni");
inline const QString ProduttorePredefinito = QStringLiteral("Tarvenna");
inline const QString LicenzaPredefinita =
    QStringLiteral("GNU GPL, versione 3 o successiva: software libero, senza alcuna garanzia.");

InformazioniProgramma LeggiInformazioni(const Contesto& c);

// The web address as a link may open it: only a web page (http or https), never another kind of
// address a settings file could put there (a local file, a script).
bool IndirizzoWeb(const QString& indirizzo);
