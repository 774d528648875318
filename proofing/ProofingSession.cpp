/*
 * Defines the global proofing session; its destructor sits here, where its unique_ptr members'
 * types are complete.
 */
#include "proofing/ProofingSession.h"

#include "foundation/BaseForms.h"
#include "proofing/AutoCorrect.h"
#include "proofing/SpellBackground.h"
#include "proofing/Spellcheck.h"
#include "proofing/SpellcheckFrm.h"
#include "proofing/Thesaurus.h"

TProofingSession ProofingSession;

TProofingSession::TProofingSession() = default;
TProofingSession::~TProofingSession() = default;
