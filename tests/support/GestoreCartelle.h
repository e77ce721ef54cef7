#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Takes the place of the desktop's file manager while it lives: the folders the program asks to
// open are recorded and none is opened. Gone with the object, also when a test stops halfway.
class GestoreCartelle : public QObject {
    Q_OBJECT
  public:
    GestoreCartelle() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Apri"); }
    ~GestoreCartelle() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    GestoreCartelle(const GestoreCartelle&) = delete;
    GestoreCartelle& operator=(const GestoreCartelle&) = delete;

    QList<QUrl> aperte;

  public Q_SLOTS:
    void Apri(const QUrl& url) { aperte << url; }
};
