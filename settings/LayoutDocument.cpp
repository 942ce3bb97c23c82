/*
 * Reads and writes the layout file as an XML DOM whose root must be BROWSER, with small helpers
 * that find, create and fill child elements. Reading for display throws when the file is not XML,
 * while reading before a save keeps a bad file aside and starts over with an empty document.
 */
#include "settings/LayoutDocument.h"

#include "settings/SettingsError.h"
#include "settings/TextFile.h"

namespace settings {

namespace {

// The document of bytes; nothing, with the reason in message, when they are not XML.
std::optional<QDomDocument> ParseLayout(const std::string& bytes, const std::string& path,
                                        std::string& message) {
  QDomDocument document;
  QString reason;
  int line = 0, column = 0;
  // On failure Qt fills reason, line and column, which go into the message.
  if (document.setContent(QByteArray::fromStdString(bytes), &reason, &line, &column))
    return document;
  message = path + " is not XML (line " + std::to_string(line) + ", column " +
            std::to_string(column) + "): " + reason.toStdString();
  return std::nullopt;
}

}  // namespace

std::optional<QDomDocument> LoadLayoutDocument(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // A missing file is no error: there is simply no layout.
  if (!bytes) return std::nullopt;
  std::string message;
  std::optional<QDomDocument> document = ParseLayout(*bytes, path, message);
  if (!document) throw ESettingsError(message);
  return document;
}

QDomDocument LoadLayoutDocumentForSave(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  // Nothing to keep: the caller builds the document from scratch.
  if (!bytes) return QDomDocument();
  std::string message;
  std::optional<QDomDocument> document = ParseLayout(*bytes, path, message);
  const QDomElement root = document ? document->documentElement() : QDomElement();
  // An empty document or one rooted at BROWSER is kept, so saving changes only the elements
  // written into it.
  if (document && (root.isNull() || root.tagName() == "BROWSER")) return *document;
  // Text that is not XML, or has another root, is handed to KeepDamagedFileAside and replaced by
  // an empty document rather than failing the save.
  KeepDamagedFileAside(path, *bytes);
  return QDomDocument();
}

QDomElement ChildElement(const QDomNode& parent, const QString& name) {
  // Only direct children are searched; the first with the name wins.
  for (QDomElement child = parent.firstChildElement(); !child.isNull();
       child = child.nextSiblingElement())
    if (child.tagName() == name) return child;
  return {};
}

QDomElement EnsureChildElement(QDomDocument& document, QDomNode& parent, const QString& name) {
  QDomElement child = ChildElement(parent, name);
  // A missing child is appended after any existing ones.
  if (child.isNull()) child = parent.appendChild(document.createElement(name)).toElement();
  return child;
}

void SetElementText(QDomDocument& document, QDomElement& element, const QString& text) {
  while (element.hasChildNodes()) element.removeChild(element.firstChild());
  element.appendChild(document.createTextNode(text));
}

QDomElement EnsureBrowserRoot(QDomDocument& document) {
  QDomElement root = document.documentElement();
  // An empty document gets a fresh BROWSER root.
  if (root.isNull()) return document.appendChild(document.createElement("BROWSER")).toElement();
  if (root.tagName() != "BROWSER")
    throw ESettingsError("The layout file's root element is " + root.tagName().toStdString() +
                         ", not BROWSER");
  return root;
}

void SaveLayoutDocument(const QDomDocument& document, const std::string& path) {
  // The document is written with an indent of two spaces per level.
  WriteFileReplacing(path, document.toByteArray(2).toStdString());
}

}  // namespace settings
