#pragma once
// Reading and writing models: the two file forms (ISO 10303-21 text and XML) and the
// attribute readers and writers that entity row callbacks call, once per attribute in the
// entity's attribute order. The same calls serve both forms: in the text form the name is
// ignored and values follow each other; in the XML form each attribute is one element named
// by `name`. Readers report problems through the run's message callback
// ("STEP error: <path> (<line>) [<entity>]<message>") and return the attribute's default.
#include <cstddef>
#include <ctime>

#include "koda/step.h"

// ---- Attribute writers ----------------------------------------------------------------
void wSTEPint(STEPcontext* c, const char* name, int v);
void wSTEPreal(STEPcontext* c, const char* name, double v);  // "%lg", or the shortest exact text when six digits lose the value
void wSTEPtext(STEPcontext* c, const char* name, const char* s);  // null: "$" (text form)
void wSTEPbool(STEPcontext* c, const char* name, bool b);
// names[index] as it stands (".ON_OFF."); with n >= 0 an index outside 0..n-1 writes "$".
void wSTEPenum(STEPcontext* c, const char* name, int index, const char* const names[], int n = -1);
void wSTEPlog(STEPcontext* c, const char* name, int v);  // -1 .U., 0 .F., 1 .T.
void wSTEPnull(STEPcontext* c, const char* name);        // "$"; nothing in XML
void wSTEPsel(STEPcontext* c, const char* name, const STEPselect* sel);
void xwSTEPref(STEPcontext* c, const char* name, STEPheader* inst);
void xwSTEPaggr(STEPcontext* c, const char* name, const STEPaggr* list);
void xwSTEPaggrPrim(STEPcontext* c, const char* name, const STEPaggr* list);
void xwSTEPtextAggr(STEPcontext* c, const char* name, const STEPaggr* list);
void xwSTEPaggrEnum(STEPcontext* c, const STEPaggr* list, const char* const names[], int n = -1);
// The same with an XML form: "<name>.A. .B.</name>" (the nameless form writes nothing there).
void xwSTEPaggrEnum(STEPcontext* c, const char* name, const STEPaggr* list, const char* const names[], int n = -1);

// ---- Attribute readers ----------------------------------------------------------------
int rSTEPint(STEPcontext* c, const char* name);
double rSTEPreal(STEPcontext* c, const char* name);
double rSTEPrealDef(STEPcontext* c, const char* name, double def);
// Valid until the next reader call (text form) or the end of the entity's read callback
// (XML form): copy it at once.
const char* rSTEPtext(STEPcontext* c, const char* name);
bool rSTEPbool(STEPcontext* c, const char* name);
int rSTEPenum(STEPcontext* c, const char* name, const char* const names[], int n);
int rSTEPlog(STEPcontext* c, const char* name);
void rSTEPsel(STEPcontext* c, const char* name, STEPselect* sel);
// References: `slot` is the address of the entity's member; a forward reference is stored
// there after the whole file was read, so the slot must stay where it is (a member of the
// instance, a list node, a select). `expected` is the type number the target must be of
// (or a subtype of); -1 accepts any.
void xrSTEPref(STEPcontext* c, const char* name, STEPheader** slot, int expected, int unused = 0);
template <class T>
inline void xrSTEPref(STEPcontext* c, const char* name, T** slot, int expected, int unused = 0) {
  // Entity classes derive from STEPheader alone, so the pointer values coincide.
  xrSTEPref(c, name, reinterpret_cast<STEPheader**>(slot), expected, unused);
}
// Lists: when *slot is null a new empty head is created there; members are appended.
void xrSTEPaggr(STEPcontext* c, const char* name, STEPaggr** slot, int expected, bool nullsAllowed);
// A list that the model holds as a set: a member given more than once is taken once, and each
// such member is reported (naming the instance and the list).
void xrSTEPset(STEPcontext* c, const char* name, STEPaggr** slot, int expected, bool nullsAllowed);
void xrSTEPaggrPrim(STEPcontext* c, const char* name, STEPaggr** slot);  // slot may be null
void xrSTEPtextAggr(STEPcontext* c, const char* name, STEPtextAggr** slot);  // slot may be null
void xrSTEPaggrEnum(STEPcontext* c, STEPaggr** slot, const char* const names[], int n);
void xrSTEPaggrEnum(STEPcontext* c, const char* name, STEPaggr** slot, const char* const names[], int n);

// ---- Whole files ----------------------------------------------------------------------
// Text form. STEPwrite: the list from `first` to `path` (".stp" appended when the last path
// component has no extension) with `text` as header text; the instance count or -1.
int STEPwrite(const char* path, const char* text, STEPheader* first, APPobject0* schema);
// Reads into the current model; returns the error count (1 when nothing could be set up).
int STEPread(const char* path, APPobject0* schema, bool checkSchema);
// The same from a text in memory; `path` only names the source in messages.
int STEPreadText(const char* data, size_t size, const char* path, APPobject0* schema, bool checkSchema);

// XML form. STEPreadXml reads `text` when not null, else the file at `path`; the error
// count, negative when the document could not be parsed.
int STEPwriteXml(const char* path, const char* text, STEPheader* first, APPobject0* schema);
// Either form to exactly `path`, which gets no default extension.
int STEPwriteExact(const char* path, bool xml, const char* text, STEPheader* first, APPobject0* schema);
int STEPreadXml(const char* path, APPobject0* schema, const char* text);
int STEPreadXmlText(const char* data, size_t size, const char* path, APPobject0* schema);
// ' format="<n>" version="<v>"' (version left out when empty; nothing when format <= 0).
int FormatRootAttributes(char* out, int size, int format, const char* version);

// The product version text written as the XML root's version (default: the build's
// version). The filter of the writer still applies.
void SetStepProductVersion(const char* version);
// Clock of the FILE_NAME date (tests pin it); null restores the local time.
using StepClockFn = void (*)(std::tm* out);
void SetStepClock(StepClockFn clock);

// ---- Inside entity callbacks ----------------------------------------------------------
// Reports a message through the run's callback and counts it, like the library's own.
void ReportStepError(STEPcontext* c, const char* message);
bool STEPisXml(const STEPcontext* c);
