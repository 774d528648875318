#pragma once
// Document templates: the templates folder with the built-in "Normal.rtf"
// and "Plain.rtf" (made again from the program's resources whenever they
// are missing), the default template of each format, and loading a
// template as a document for a new one.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;

// The user folder's "Templates/" (ending with '/').
std::u16string GetTemplatesFolder();
bool EnsureTemplatesFolder();
bool IsInTemplatesFolder(const std::u16string& path);
std::u16string TemplateRelativePath(const std::u16string& path);
// The RTF text of "NORMAL" or "PLAIN" with its first "%" replaced by "Arial".
std::string LoadTemplateResource(const std::string& name);
// Writes "Normal.rtf", "Plain.rtf" and "Darido Zoda.rtf" where missing
// (not with the switch dss).
void EnsureDefaultTemplates();
bool IsDefaultTemplatePath(const std::u16string& path);
// Reads the built-in template matching the file name of path into doc,
// whose path becomes path; false (doc unchanged) for other names.
bool LoadDefaultTemplateResource(const std::u16string& path, TDoc* doc);
// The template name of a format from the settings.
std::u16string GetDefaultTemplateName(int32_t format);
// A document holding the template; free it with FreeDocUnlessOpen. With
// replaced set when a missing template was replaced by "Normal.rtf".
TDoc* OpenTemplateDoc(const std::u16string& path, bool* replaced = nullptr);
void FreeDocUnlessOpen(TDoc* doc);
// Asks the question followed by the line naming the default template of new
// documents; on Yes applies change(arg, template) to that template and,
// unless it is an open document, saves and frees it (an open template stays
// changed and unsaved). True when the change was made.
bool ChangeDefaultTemplate(const std::u16string& question, void (*change)(const void* arg, TDoc& doc),
                           const void* arg);
// The template files of the folder, sorted, with the two built-in ones.
std::vector<std::u16string> ListTemplates();
// The same with the path of every open document not listed yet.
std::vector<std::u16string> ListTemplatesAndOpenDocs();
// The template chooser: the open-document dialog titled "Choose Document
// Template", starting at name (relative to the templates folder); true with
// the chosen template relative to the folder. A file outside the folder is
// refused and the dialog opens again.
bool ChooseDocTemplate(std::u16string& name);
// The option "Always show templates window when creating new documents".
bool AlwaysShowTemplates();
