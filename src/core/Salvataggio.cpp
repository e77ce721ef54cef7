#include "core/Salvataggio.h"

#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#endif

namespace {
// Space a file system grants late (network shares) is refused at the sync: that counts too. A
// file system that cannot sync at all is no failure.
bool Sincronizza(QSaveFile& file) {
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        return false;
    }
#else
    Q_UNUSED(file);
#endif
    return true;
}
}  // namespace

bool ScriviTutto(QSaveFile& file, const QByteArray& dati) {
    if (file.write(dati) != dati.size() || !file.flush()) {
        // The destructor, or commit(), then throws the temporary file away.
        file.cancelWriting();
        return false;
    }
    return true;
}

bool ConcludiSalvataggio(QSaveFile& file) {
    if (!file.flush() || file.error() != QFileDevice::NoError || !Sincronizza(file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool SalvaFile(const QString& percorso, const QByteArray& dati) {
    QSaveFile file(percorso);
    return file.open(QIODevice::WriteOnly) && ScriviTutto(file, dati) && ConcludiSalvataggio(file);
}
