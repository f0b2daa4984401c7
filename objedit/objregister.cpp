/*
 * Connects the object editor windows to the application: the DDL preview and execution windows are
 * handed to their hooks, and table rebuilds are recovered at logon and as a table editor opens. It
 * installs the table delete and drop hooks, then registers each editor kind and installs the
 * samples.
 */
#include "objedit/objregister.h"

#include "app/core/ovddlhooks.h"
#include "app/core/ovlogonhook.h"
#include "objedit/fddlexec.h"
#include "objedit/fconst.h"
#include "objedit/fddlpreview.h"
#include "objedit/fexecprc.h"
#include "objedit/fgrant.h"
#include "objedit/findex.h"
#include "objedit/frole.h"
#include "objedit/fsample.h"
#include "objedit/fseq.h"
#include "objedit/fsource.h"
#include "objedit/ftable.h"
#include "objedit/ftablerecover.h"
#include "objedit/objeditor.h"
#include "objedit/tabledrop.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/ftrigger.h"
#include "objedit/rebuildended.h"
#include "objedit/fview.h"

void RegisterObjEdit() {
  SetShowDDLPreview(&TfrmDDLPreview::Execute);
  SetRunDDLExec(&TfrmDDLExec::Run);
  SetWaitDDLExec(&TfrmDDLExec::Wait);
  SetLogonHook([](TovConnectionWindow& window) { RecoverTableRebuilds(window); });
  SetTableDeleteHook(&TableDeleteHeldElsewhere);
  SetTableDropHook(&DropTableUnderItsLock);
  // Only a table opening recovers: rebuilds of that table left part-way are settled first, then
  // those that ended, before the editor loads it.
  SetOpeningHook([](TovConnectionWindow& window, int kind, const std::string& schema, const std::string& name) {
    if (kind != kTableKind) return;
    RecoverTableRebuilds(window, schema, name);
    RecoverEndedRebuilds(window, schema, name);
  });
  RegisterIndexEditor();
  RegisterTableEditor();
  RegisterConstraintEditor();
  RegisterSequenceEditor();
  RegisterRoleEditor();
  RegisterSourceEditor();
  RegisterTriggerEditor();
  RegisterGranteeEditor();
  RegisterViewEditor();
  RegisterExecProc();
  InstallSamples();
}
