#pragma once
// Message-box answers for the print tests, kept apart from the document
// headers (the form headers' enums clash with theirs).
enum class TBoxAnswer { Yes, No, Cancel };
// Every box answers Cancel at once while suppressed.
void SuppressMessageBoxes(bool on);
// The recorded answer of an optional message; none: it asks again.
void RecordOptionalAnswer(int message, TBoxAnswer answer);
void ForgetOptionalAnswer(int message);
