#pragma once

#include <QTextStream>

#include "core/Dialoghi.h"

// The benchmarks' dialogs: a message is printed, and every question answered "No", so a run
// never waits for a person.
class DialoghiMuti : public Dialoghi {
  public:
    explicit DialoghiMuti(QTextStream& out) : out_(out) {}
    Risposta Messaggio(const QString& testo, Icona, Pulsanti, const QString&) override {
        out_ << "messaggio: " << testo << Qt::endl;
        return Risposta::No;
    }
    QString ChiediTesto(const QString&, const QString&, const QString&) override { return {}; }
    QString ScegliCartella(const QString&, const QString&) override { return {}; }
    QString ScegliFile(const QString&, const QString&, const QString&) override { return {}; }

  private:
    QTextStream& out_;
};
