/*
 * Gathers the about window's texts from constants, the context and the settings file, and decides
 * which addresses count as web pages.
 */
#include "startup/Informazioni.h"

#include <QUrl>

#include "archive/FileIni.h"
#include "core/Contesto.h"
#include "startup/Avvio.h"

InformazioniProgramma LeggiInformazioni(const Contesto& c) {
    const QString file = FileImpostazioni(c);
    const auto valore = [&](const QString& chiave, const QString& predefinito) {
        const QString letto = LeggiFileIni(file, SezioneInformazioni, chiave).trimmed();
        // A key that holds only spaces falls back to the default just as an empty one does.
        return letto.isEmpty() ? predefinito : letto;
    };
    InformazioniProgramma info;
    info.NomeProgramma = QStringLiteral("Tarvenna");
    info.Versione = c.VersioneProgramma;
    info.Produttore = valore(QStringLiteral("Produttore"), ProduttorePredefinito);
    info.SitoWeb = valore(QStringLiteral("SitoWeb"), QString());
    info.Licenza = valore(QStringLiteral("Licenza"), LicenzaPredefinita);
    return info;
}

bool IndirizzoWeb(const QString& indirizzo) {
    const QUrl url(indirizzo, QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    // An address written without its scheme parses as a bare path with no host, so it is refused.
    return url.isValid() && !url.host().isEmpty() &&
           (schema == QLatin1String("http") || schema == QLatin1String("https"));
}
