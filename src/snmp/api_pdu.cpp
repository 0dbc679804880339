// PDUs and variable-binding lists.
#include "snmp/objects.h"
#include "snmp/winsnmp.h"

using namespace snmp;

namespace {

// PDU type 0 stands for GetNextRequest; request id 0 for the next number of
// the caller's record.
smiINT PduTypeOrDefault(smiINT type) { return type == 0 ? SNMP_PDU_GETNEXT : type; }

// A nonzero id passes through unchanged. An id of 0 takes the caller's next id and advances the
// counter: with next_request_id 7 the PDU gets 7 and the record then holds 8. The call fails only
// when the caller has no process record.
bool RequestIdOrNext(smiINT32 requested, smiINT32* out) {
  if (requested != 0) {
    *out = requested;
    return true;
  }
  ProcessRecord* record = CallerRecord();
  if (record == nullptr) return false;
  *out = record->next_request_id++;
  return true;
}

// Deep copy of one varbind's name and value. SNMPAPI_SUCCESS or the error.
smiUINT32 CopyVarBind(const smiOID* name, const smiVALUE* value, VarBind& to) {
  if (name == nullptr) return SNMPAPI_OID_INVALID;
  // A name of length 0 with a null array is accepted as an empty OID.
  if (value == nullptr || (name->len != 0 && name->ptr == nullptr)) return SNMPAPI_OTHER_ERROR;
  if (!CopyOid(*name, to.name)) return SNMPAPI_ALLOC_ERROR;
  const smiUINT32 result = CopyValue(*value, to.value);
  // The name copied above is freed when the value copy fails, so it does not leak.
  if (result != SNMPAPI_SUCCESS) FreeOid(to.name);
  return result;
}

// Stores a deep copy as a separately allocated varbind in slot count, which keeps slots [0, count)
// filled. A full list reports SNMPAPI_OUTPUT_TRUNCATED, and a failed copy deletes the new varbind,
// leaving the list unchanged.
smiUINT32 AppendCopy(Vbl& vbl, const smiOID* name, const smiVALUE* value) {
  if (vbl.count == kMaxVarBinds) return SNMPAPI_OUTPUT_TRUNCATED;
  auto* vb = new (std::nothrow) VarBind{};
  if (vb == nullptr) return SNMPAPI_ALLOC_ERROR;
  const smiUINT32 result = CopyVarBind(name, value, *vb);
  if (result != SNMPAPI_SUCCESS) {
    delete vb;
    return result;
  }
  vbl.slots[vbl.count++] = vb;
  return SNMPAPI_SUCCESS;
}

// Stores a new empty list owned by session; callers treat a returned handle of 0 as failure.
HSNMP_VBL NewVbl(HSNMP_SESSION session) {
  auto* vbl = new (std::nothrow) Vbl;
  if (vbl == nullptr) return Fail(SNMPAPI_ALLOC_ERROR, session);
  return StoreObject(std::unique_ptr<Object>(vbl), session);
}

}  // namespace

HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT PDU_type, smiINT32 request_id, smiINT error_status,
                        smiINT error_index, HSNMP_VBL varbindlist) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  auto pdu = std::unique_ptr<Pdu>(new (std::nothrow) Pdu);
  if (pdu == nullptr) return Fail(SNMPAPI_ALLOC_ERROR, session);
  // The request id is resolved before any field is set; on failure the unique_ptr frees the PDU,
  // which was never stored. An id of 0 uses up one number from the caller's counter.
  if (!RequestIdOrNext(request_id, &pdu->request_id)) return Fail(SNMPAPI_NOT_INITIALIZED, session);
  pdu->type = PduTypeOrDefault(PDU_type);
  pdu->error_status = error_status;
  pdu->error_index = error_index;
  // The list is kept by handle, not copied, so the PDU and the caller refer to the same list.
  pdu->vbl = varbindlist;
  return StoreObject(std::move(pdu), session);
}

SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiINT* PDU_type, smiINT32* request_id, smiINT* error_status,
                              smiINT* error_index, HSNMP_VBL* varbindlist) {
  auto lock = LockLibrary();
  Pdu* object = CheckPdu(pdu);
  if (object == nullptr) return Fail(SNMPAPI_PDU_INVALID);
  // Each null output pointer is skipped, so a caller can ask for only some of the fields.
  if (PDU_type != nullptr) *PDU_type = object->type;
  if (request_id != nullptr) *request_id = object->request_id;
  if (error_status != nullptr) *error_status = object->error_status;
  if (error_index != nullptr) *error_index = object->error_index;
  if (varbindlist != nullptr) *varbindlist = object->vbl;
  return 1;
}

SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT* PDU_type, const smiINT32* request_id, const smiINT*,
                              const smiINT*, const HSNMP_VBL* varbindlist) {
  auto lock = LockLibrary();
  Pdu* object = CheckPdu(pdu);
  if (object == nullptr) return Fail(SNMPAPI_PDU_INVALID);
  // The request id is applied first; if it cannot be resolved, the call fails before the type or
  // the list changes.
  if (request_id != nullptr && !RequestIdOrNext(*request_id, &object->request_id)) {
    return Fail(SNMPAPI_NOT_INITIALIZED, object->owner);
  }
  if (PDU_type != nullptr) object->type = PduTypeOrDefault(*PDU_type);
  if (varbindlist != nullptr) object->vbl = *varbindlist;
  return 1;
}

HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  const Pdu* source = CheckPdu(pdu, session);
  if (source == nullptr) return Fail(SNMPAPI_PDU_INVALID, session);
  auto copy = std::unique_ptr<Pdu>(new (std::nothrow) Pdu);
  if (copy == nullptr) return Fail(SNMPAPI_ALLOC_ERROR, session);
  copy->type = source->type;
  copy->request_id = source->request_id;
  // The copy takes the same varbind list handle, so both PDUs share one list.
  copy->vbl = source->vbl;
  return StoreObject(std::move(copy), session);
}

SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu) {
  auto lock = LockLibrary();
  if (CheckPdu(pdu) == nullptr) return Fail(SNMPAPI_PDU_INVALID);
  DestroyObject(pdu);
  return 1;
}

HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, const smiOID* name, const smiVALUE* value) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  const HSNMP_VBL handle = NewVbl(session);
  // A null name or value yields an empty list. A handle of 0 from NewVbl is passed back as it is.
  if (handle == 0 || name == nullptr || value == nullptr) return handle;
  // The cast holds because the handle was just created by NewVbl.
  const smiUINT32 result = AppendCopy(*static_cast<Vbl*>(LookupObject(handle)), name, value);
  if (result != SNMPAPI_SUCCESS) {
    // When the first varbind fails, the new list is destroyed so that no half-built handle is
    // returned.
    DestroyObject(handle);
    return Fail(result, session);
  }
  return handle;
}

HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  const Vbl* source = CheckVbl(vbl, session);
  if (source == nullptr) return Fail(SNMPAPI_VBL_INVALID, session);
  const HSNMP_VBL handle = NewVbl(session);
  if (handle == 0) return 0;
  Vbl& copy = *static_cast<Vbl*>(LookupObject(handle));
  // The copy stops at the first varbind that fails; the partial list is returned.
  for (smiUINT32 i = 0; i < source->count; ++i) {
    const smiUINT32 result = AppendCopy(copy, &source->slots[i]->name, &source->slots[i]->value);
    if (result != SNMPAPI_SUCCESS) {
      // The error is recorded on the session, but the handle of the partial list is still
      // returned.
      RecordError(result, session);
      break;
    }
  }
  return handle;
}

SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl) {
  auto lock = LockLibrary();
  // An invalid handle returns 0 directly, without recording an error.
  if (CheckVbl(vbl) == nullptr) return 0;
  DestroyObject(vbl);
  return 1;
}

SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl) {
  auto lock = LockLibrary();
  const Vbl* object = CheckVbl(vbl);
  // The result is 0 both for an empty list and for an invalid handle.
  return object != nullptr ? object->count : 0;
}

SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiOID* name, smiVALUE* value) {
  auto lock = LockLibrary();
  const Vbl* object = CheckVbl(vbl);
  if (object == nullptr) return 0;
  // Indices are 1-based, so valid values run from 1 to count.
  if (index == 0 || index > object->count) return Fail(SNMPAPI_INDEX_INVALID, object->owner);
  if (name == nullptr) return Fail(SNMPAPI_OID_INVALID, object->owner);
  if (value == nullptr) return Fail(SNMPAPI_OTHER_ERROR, object->owner);
  VarBind copy{};
  const VarBind& vb = *object->slots[index - 1];
  // The caller receives a deep copy and owns its name and value storage; the list keeps its own
  // copy.
  const smiUINT32 result = CopyVarBind(&vb.name, &vb.value, copy);
  if (result != SNMPAPI_SUCCESS) return Fail(result, object->owner);
  *name = copy.name;
  *value = copy.value;
  return 1;
}

SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, const smiOID* name, const smiVALUE* value) {
  auto lock = LockLibrary();
  Vbl* object = CheckVbl(vbl);
  if (object == nullptr) return 0;
  // Index 0 appends a new varbind; an index from 1 to count replaces an existing one.
  if (index > object->count) return Fail(SNMPAPI_INDEX_INVALID, object->owner);
  if (index == 0) {
    const smiUINT32 result = AppendCopy(*object, name, value);
    return result == SNMPAPI_SUCCESS ? 1 : Fail(result, object->owner);
  }
  VarBind replacement{};
  // The replacement is copied before the old varbind is freed, so a failed copy leaves the list
  // unchanged.
  const smiUINT32 result = CopyVarBind(name, value, replacement);
  if (result != SNMPAPI_SUCCESS) return Fail(result, object->owner);
  VarBind& vb = *object->slots[index - 1];
  FreeOid(vb.name);
  FreeValue(vb.value);
  // The VarBind object stays in its slot; only its name and value are swapped.
  vb = replacement;
  return 1;
}

SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index) {
  auto lock = LockLibrary();
  Vbl* object = CheckVbl(vbl);
  if (object == nullptr) return 0;
  if (index == 0 || index > object->count) return Fail(SNMPAPI_INDEX_INVALID, object->owner);
  FreeVarBind(object->slots[index - 1]);
  // Later slots move down one place and the freed last slot is cleared. Deleting index 1 of 3
  // moves slots 1 and 2 to 0 and 1, leaving count at 2.
  for (smiUINT32 i = index; i < object->count; ++i) object->slots[i - 1] = object->slots[i];
  object->slots[--object->count] = nullptr;
  return 1;
}
