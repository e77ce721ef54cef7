/*
 * Stores and checks the archive's password, hashing new ones with libsodium. Reads and writes go
 * through the configuration row: the gate reads the stored value and calls the prompt only when
 * there is one, while setting a password hashes it first and then writes that single field. The
 * outcome of the gate is left in the run's context for the caller to test.
 */
#include "config/Password.h"

#include <sodium.h>

#include <QByteArray>

#include "config/Configurazione.h"
#include "core/Contesto.h"

namespace {
const QString PrefissoArgon2id = QStringLiteral("$argon2id$");

bool SodiumPronto() {
    // The static makes the call happen once; sodium_init gives 1 when the library was already
    // initialised, hence the test for zero or more.
    static const bool pronto = sodium_init() >= 0;
    return pronto;
}

// The UTF-8 bytes of a password, wiped when they go.
struct BytePassword {
    explicit BytePassword(const QString& testo) : dati(testo.toUtf8()) {}
    ~BytePassword() { sodium_memzero(dati.data(), static_cast<size_t>(dati.size())); }
    // A copy would share the bytes, and data() in the destructor would then detach and wipe a
    // duplicate instead of the original.
    BytePassword(const BytePassword&) = delete;
    BytePassword& operator=(const BytePassword&) = delete;
    QByteArray dati;
};
}  // namespace

bool RecordHash(const QString& memorizzata) {
    return memorizzata.startsWith(PrefissoArgon2id);
}

QString RecordPassword(const QString& password) {
    if (!SodiumPronto()) {
        return {};
    }
    const BytePassword p(password);
    char record[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(
            record, p.dati.constData(), static_cast<unsigned long long>(p.dati.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return QString::fromLatin1(record);
}

bool PasswordCorrisponde(const QString& digitata, const QString& memorizzata) {
    if (memorizzata.isEmpty()) {
        return false;
    }
    if (!RecordHash(memorizzata)) {
        return digitata == memorizzata;
    }
    if (!SodiumPronto()) {
        return false;
    }
    const BytePassword p(digitata);
    const QByteArray record = memorizzata.toLatin1();
    // The salt and the cost parameters are read from the record itself, so records made with other
    // limits still verify.
    return crypto_pwhash_str_verify(record.constData(), p.dati.constData(),
                                    static_cast<unsigned long long>(p.dati.size())) == 0;
}

void CancellaPassword(QString& password) {
    password.fill(QChar(u'\0'));
    password.clear();
}

ErroreDB LeggiPasswordMemorizzata(Contesto& c, QString& memorizzata, bool* riga) {
    RigaConfigurazione letta;
    const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, letta, riga);
    memorizzata = e.ok() ? letta.Password : QString();
    return e;
}

ErroreDB VerificaPassword(Contesto& c, const std::function<bool()>& chiedi) {
    c.PasswordVerificata = false;
    QString memorizzata;
    bool riga = false;
    const ErroreDB e = LeggiPasswordMemorizzata(c, memorizzata, &riga);
    if (!e.ok()) {
        return e;
    }
    if (!riga || memorizzata.isEmpty()) {
        c.PasswordVerificata = true;
        return {};
    }
    // Without a prompt function the answer counts as a refusal.
    c.PasswordVerificata = chiedi && chiedi();
    return {};
}

ErroreDB ImpostaPassword(Contesto& c, const QString& password) {
    RigaConfigurazione riga;
    bool esiste = false;
    if (const ErroreDB e = LeggiConfigurazione(c, c.PercorsoArchivio, riga, &esiste); !e.ok()) {
        return e;
    }
    if (!esiste && password.isEmpty()) {
        return {};
    }
    RigaConfigurazione nuova;
    if (!password.isEmpty()) {
        nuova.Password = RecordPassword(password);
        // An empty record must not reach the save: it would be stored as "no password".
        if (nuova.Password.isEmpty()) {
            return {CodiciErrore::ErroreGenerico,
                    QStringLiteral("Memoria insufficiente per cifrare la password")};
        }
    }
    // The other members of nuova hold defaults; naming only Password keeps them from overwriting
    // an existing row.
    return SalvaCampiConfigurazione(c, c.PercorsoArchivio, nuova, {QStringLiteral("Password")});
}
