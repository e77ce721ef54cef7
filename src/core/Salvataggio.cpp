#include "core/Salvataggio.h"

#include <QSaveFile>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

namespace {
// Space a file system grants late (network shares) is refused at the sync: that counts too. A
// file system that cannot sync at all is no failure.
EsitoSalvataggio Sincronizza(QSaveFile& file) {
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        return EsitoSalvataggio::Fallito(QString::fromLocal8Bit(std::strerror(errno)));
    }
#else
    Q_UNUSED(file);
#endif
    return {};
}

// The reason the file gives, read before cancelWriting() could change it.
EsitoSalvataggio Annulla(QSaveFile& file, const QString& motivo = {}) {
    const QString testo = motivo.isEmpty() ? file.errorString() : motivo;
    file.cancelWriting();
    return EsitoSalvataggio::Fallito(testo);
}
}  // namespace

EsitoSalvataggio EsitoSalvataggio::Fallito(const QString& motivo) {
    return {motivo.trimmed().isEmpty() ? QStringLiteral("errore di scrittura sconosciuto")
                                       : motivo.trimmed()};
}

EsitoSalvataggio ScriviTutto(QSaveFile& file, const QByteArray& dati) {
    if (file.write(dati) != dati.size() || !file.flush()) {
        // The destructor, or commit(), then throws the temporary file away.
        return Annulla(file);
    }
    return {};
}

EsitoSalvataggio ConcludiSalvataggio(QSaveFile& file) {
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        return Annulla(file);
    }
    if (EsitoSalvataggio sincronizzato = Sincronizza(file); !sincronizzato) {
        return Annulla(file, sincronizzato.errore);
    }
    if (!file.commit()) {
        return EsitoSalvataggio::Fallito(file.errorString());
    }
    return {};
}

EsitoSalvataggio SalvaFile(const QString& percorso, const QByteArray& dati) {
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly)) {
        return EsitoSalvataggio::Fallito(file.errorString());
    }
    if (EsitoSalvataggio scritto = ScriviTutto(file, dati); !scritto) {
        return scritto;
    }
    return ConcludiSalvataggio(file);
}
