#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The message facility: catalogues by locale name, the current locale and the
// lookup of a key under it. Process-wide and unsynchronised: UI thread only.
namespace intl {

// One message of a catalogue: a fixed text, or a text built around one
// argument. The argument is inserted as it is (no placeholders, so a "%" in
// it comes through unchanged).
struct MessageEntry {
  QString before;
  QString after;
  bool takesArgument = false;

  QString apply(const QStringList &args) const;
};

using MessageMap = QHash<QString, MessageEntry>;

// One language's catalogue.
class MessageLookup {
public:
  MessageLookup(QString localeName, MessageMap messages);

  const QString &localeName() const { return localeName_; }
  const MessageMap &messages() const { return messages_; }

private:
  QString localeName_;
  MessageMap messages_;
};

// "es" stays "es"; "es-mx" and "es_mx" become "es_MX".
QString canonicalizedLocale(const QString &name);
// The language alone, in lower case: "es_MX" gives "es".
QString languagePart(const QString &name);

// The process-wide lookup. It does not exist until the first load installs it.
bool lookupInstalled();
void installLookup();
bool lookupHasLocale(const QString &name);
void addLocale(const QString &name, const MessageLookup &catalogue);
QStringList installedLocales();

// The current locale name; empty until the first load.
QString defaultLocale();
void setDefaultLocale(const QString &name);

// The text of `key` under the current locale, or `fallback` (the Spanish
// text) when no installed catalogue serves that locale or holds the key.
QString message(const QString &key, const QStringList &args, const QString &fallback);

// Back to the state at start: no lookup, no current locale.
void resetForTests();

} // namespace intl
