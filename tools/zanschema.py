#!/usr/bin/env python3
"""Generates the building model's entity classes from the schema tables.

Reads ZANMDL/schema/*.schema (format in ZANMDL/schema/README.md) and writes
  ZANMDL/generated/include/zanmdl/entities.h   classes, enums, readers and writers
  ZANMDL/generated/src/entities.cpp            constructors, destructors, name tables,
                                               readers, writers, schema descriptors
The output is checked in; run this script after changing a table:
  python3 tools/zanschema.py [--check]
--check fails when the checked-in output differs from what the tables give.
"""
import os
import re
import shlex
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCHEMA_DIR = os.path.join(ROOT, "ZANMDL", "schema")
OUT_H = os.path.join(ROOT, "ZANMDL", "generated", "include", "zanmdl", "entities.h")
OUT_CPP = os.path.join(ROOT, "ZANMDL", "generated", "src", "entities.cpp")

# Order of the schemas in the total model's chain.
CHAIN = ["ZAN2", "TOP3D", "SPAC2", "ENCL", "SIT2", "COMP2", "SYST", "CMPCTL2"]

CPP_KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char",
    "class", "const", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "not", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while", "xor",
}

ATTR_KINDS = {"text", "int", "real", "bool", "enum", "ref", "list", "reals", "texts", "select"}


class SchemaError(Exception):
    pass


class Attr:
    def __init__(self, kind, name, line):
        self.kind = kind
        self.name = name
        self.line = line
        self.default = None
        self.enum = None
        self.target = None
        self.target_type = None
        self.nullok = False
        self.set = False  # a list of distinct members: one given twice is taken once
        self.readdef = None   # read default of a real (rSTEPrealDef)
        self.dropped = False  # read and dropped, written as null; no member
        self.setter = False   # the setter is written by hand; the reader calls it
        self.alias = False    # repeats an attribute of the base chain: same member
        self.accessor = camel(name)

    @property
    def member(self):
        return self.name + "_" if self.name in CPP_KEYWORDS else self.name


class Entity:
    def __init__(self, name, type_no, cls, base, schema, line):
        self.name = name
        self.type = type_no
        self.cls = cls
        self.base = base
        self.schema = schema
        self.line = line
        self.attrs = []
        self.fields = []
        self.decls = []
        self.init = False
        self.destruct = False
        self.comment = []


class Schema:
    def __init__(self, name, model, path):
        self.name = name
        self.model = model
        self.path = path
        self.entities = []
        self.enums = []  # (EnumType, [(enumerator, literal)])
        self.model_decls = []
        self.includes = []


def camel(name):
    return "".join(w[:1].upper() + w[1:] for w in name.split("_") if w)


def tokens(line):
    lex = shlex.shlex(line, posix=True)
    lex.whitespace_split = True
    lex.commenters = "#"
    lex.quotes = '"'
    return list(lex)


def parse(path):
    schema = None
    entity = None
    enum = None
    pending_comment = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    where = lambda n: "%s:%d" % (os.path.basename(path), n)
    for n, raw in enumerate(lines, 1):
        stripped = raw.strip()
        if not stripped:
            continue
        if stripped.startswith("#"):
            pending_comment.append(stripped[1:].strip())
            continue
        head = stripped.split(None, 1)[0]
        if entity is None and enum is None and head == "include":
            if schema is None:
                raise SchemaError("%s: include before schema line" % where(n))
            schema.includes.append(stripped[len(head):].strip())
            continue
        if entity is None and enum is None and head == "modeldecl":
            if schema is None:
                raise SchemaError("%s: modeldecl before schema line" % where(n))
            text = stripped[len(head):].strip()
            schema.model_decls.append(text if text.endswith(";") else text + ";")
            continue
        # field/decl lines keep their C++ text verbatim (it may hold quotes and '#').
        if entity is not None and head in ("field", "decl"):
            text = stripped[len(head):].strip()
            if not text.endswith(";"):
                text += ";"
            (entity.fields if head == "field" else entity.decls).append(text)
            continue
        t = tokens(raw)
        if not t:
            continue
        if enum is not None:
            if t[0] == "end":
                schema.enums.append(enum)
                enum = None
            elif len(t) == 2:
                enum[1].append((t[0], t[1]))
            else:
                raise SchemaError("%s: enumerator line needs a name and a literal" % where(n))
            continue
        if t[0] == "schema":
            if schema is not None or len(t) != 3:
                raise SchemaError("%s: one 'schema <NAME> <Model>' line per file" % where(n))
            schema = Schema(t[1], t[2], path)
        elif t[0] == "enumdef":
            enum = (t[1], [])
        elif t[0] == "entity":
            if schema is None:
                raise SchemaError("%s: entity before schema line" % where(n))
            if len(t) not in (4, 6) or (len(t) == 6 and t[4] != ":"):
                raise SchemaError("%s: entity <NAME> <type> <Class> [: <Base>]" % where(n))
            entity = Entity(t[1], int(t[2]), t[3], t[5] if len(t) == 6 else None, schema.name, n)
            entity.comment = pending_comment
        elif t[0] == "end":
            if entity is None:
                raise SchemaError("%s: 'end' without entity" % where(n))
            schema.entities.append(entity)
            entity = None
        elif entity is None:
            raise SchemaError("%s: '%s' outside an entity" % (where(n), t[0]))
        elif t[0] in ATTR_KINDS:
            a = Attr(t[0], t[1], n)
            rest = t[2:]
            if a.kind == "enum":
                a.enum = rest.pop(0)
            elif a.kind in ("ref", "list"):
                a.target = rest.pop(0)
                a.target_type = int(rest.pop(0))
            while rest:
                w = rest.pop(0)
                if w == "=":
                    a.default = rest.pop(0)
                elif w == "nullok":
                    a.nullok = True
                elif w == "set" and a.kind == "list":
                    a.set = True
                elif w == "readdef":
                    a.readdef = rest.pop(0)
                elif w == "dropped":
                    a.dropped = True
                elif w == "setter":
                    a.setter = True
                else:
                    raise SchemaError("%s: unknown word '%s'" % (where(n), w))
            entity.attrs.append(a)
        elif t[0] == "init":
            entity.init = True
        elif t[0] == "destruct":
            entity.destruct = True
        elif t[0] == "accessor":
            for a in entity.attrs:
                if a.name == t[1]:
                    a.accessor = t[2]
                    break
            else:
                raise SchemaError("%s: accessor for unknown attribute '%s'" % (where(n), t[1]))
        else:
            raise SchemaError("%s: unknown line '%s'" % (where(n), t[0]))
        pending_comment = []
    if schema is None:
        raise SchemaError("%s: no schema line" % path)
    if entity is not None or enum is not None:
        raise SchemaError("%s: missing 'end'" % path)
    return schema


def load():
    schemas = {}
    for fn in sorted(os.listdir(SCHEMA_DIR)):
        if fn.endswith(".schema"):
            s = parse(os.path.join(SCHEMA_DIR, fn))
            if s.name in schemas:
                raise SchemaError("schema %s defined twice" % s.name)
            schemas[s.name] = s
    return [schemas[n] for n in CHAIN if n in schemas] + [
        s for n, s in schemas.items() if n not in CHAIN]


def check(schemas):
    by_cls = {}
    by_type = {}
    enums = {}
    for s in schemas:
        for e in s.entities:
            if e.cls in by_cls:
                raise SchemaError("class %s defined twice" % e.cls)
            if e.type in by_type:
                raise SchemaError("type %d used by %s and %s" % (e.type, by_type[e.type].cls, e.cls))
            by_cls[e.cls] = e
            by_type[e.type] = e
        for name, items in s.enums:
            if name in enums:
                raise SchemaError("enum %s defined twice" % name)
            enums[name] = items
    for e in by_cls.values():
        if e.base and e.base not in by_cls:
            raise SchemaError("%s: base class %s is not in the tables" % (e.cls, e.base))
    for e in by_cls.values():
        inherited = {}
        for b in bases_of(e, by_cls):
            for a in b.attrs:
                inherited.setdefault(a.name, a)
        for a in e.attrs:
            if a.name in inherited:
                base_attr = inherited[a.name]
                if base_attr.kind != a.kind:
                    raise SchemaError("%s.%s repeats a base attribute with another kind" % (e.cls, a.name))
                a.alias = True
        for a in e.attrs:
            if a.kind == "enum" and a.enum not in enums:
                raise SchemaError("%s.%s: unknown enum %s" % (e.cls, a.name, a.enum))
            if a.kind in ("ref", "list"):
                tgt = by_type.get(a.target_type)
                if tgt is None or tgt.cls != a.target:
                    # Targets outside the tables written so far are allowed only as STEPheader.
                    if tgt is not None or a.target != "STEPheader":
                        if tgt is None and a.target in by_cls:
                            raise SchemaError("%s.%s: %s has type %d, not %d" % (
                                e.cls, a.name, a.target, by_cls[a.target].type, a.target_type))
                        if tgt is not None:
                            raise SchemaError("%s.%s: type %d is %s, not %s" % (
                                e.cls, a.name, a.target_type, tgt.cls, a.target))
    return by_cls, enums


def ordered(schemas, by_cls):
    """Entities with every base before its subclasses, otherwise in table order."""
    done = set()
    out = []

    def visit(e):
        if e.cls in done:
            return
        if e.base:
            visit(by_cls[e.base])
        done.add(e.cls)
        out.append(e)

    for s in schemas:
        for e in s.entities:
            visit(e)
    return out


def chain_attrs(e, by_cls):
    bases = []
    b = e
    while b is not None:
        bases.append(b)
        b = by_cls.get(b.base) if b.base else None
    attrs = []
    for b in reversed(bases):
        attrs.extend(b.attrs)
    return attrs


def member_type(a):
    return {
        "text": "STEPstring",
        "int": "int",
        "real": "double",
        "bool": "bool",
        "enum": a.enum,
        "ref": (a.target or "STEPheader") + "*",
        "list": "STEPaggr*",
        "reals": "STEPaggr*",
        "texts": "STEPtextAggr*",
        "select": "STEPselect",
    }[a.kind]


def member_init(a, enums):
    if a.kind in ("text", "select"):
        return ""
    if a.kind in ("ref", "list", "reals", "texts"):
        return " = nullptr"
    if a.default is None:
        if a.kind == "enum":
            return " = %s(0)" % a.enum
        return {"int": " = 0", "real": " = 0.0", "bool": " = false"}[a.kind]
    if a.kind == "enum":
        names = [x[0] for x in enums[a.enum]]
        if a.default not in names:
            raise SchemaError("%s: default %s is not an enumerator of %s" % (a.name, a.default, a.enum))
        return " = %s" % a.default
    if a.kind == "real":
        v = a.default
        return " = %s" % (v if re.search(r"[.eE]", v) else v + ".0")
    return " = %s" % a.default


def c_string(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def gen_header(schemas, by_cls, enums, order):
    o = []
    w = o.append
    w("// Generated by tools/zanschema.py from ZANMDL/schema/*.schema. Do not edit.")
    w("#pragma once")
    w("")
    w('#include "zanmdl/entity_base.h"')
    for s in schemas:
        for inc in s.includes:
            w("#include %s" % inc)
    w("")
    w("// ---- Enumerations ----")
    for s in schemas:
        for name, items in s.enums:
            w("enum %s : int {" % name)
            for i, (en, lit) in enumerate(items):
                w("  %s = %d," % (en, i))
            w("};")
            w("ZANMDL_API extern const char* %s_literals[%d];" % (name, len(items)))
            w("inline constexpr int %s_count = %d;" % (name, len(items)))
            w("")
    w("// ---- Classes ----")
    for e in order:
        w("class %s;" % e.cls)
    w("")
    for e in order:
        for c in e.comment:
            w("// %s" % c)
        base = e.base or "STEPheader"
        w("class ZANMDL_API %s : public %s {" % (e.cls, base))
        w(" public:")
        w("  enum { kType = %d };" % e.type)
        w("  explicit %s(STEPmodel* model = nullptr);" % e.cls)
        w("  ~%s() override;" % e.cls)
        w("  %s(const %s&) = delete;" % (e.cls, e.cls))
        w("  %s& operator=(const %s&) = delete;" % (e.cls, e.cls))
        w("")
        w("  static const char* _p[];")
        w("  static const char* _pm(int i);")
        w("")
        for a in e.attrs:
            mt = member_type(a)
            acc = a.accessor
            m = a.member
            if a.alias or a.dropped:
                continue
            if a.setter:
                w("  %s %s() const { return %s; }" % ("const STEPstring&" if a.kind == "text" else mt, acc, m))
                w("  void %s(%s v);  // written by hand" % (acc, "const char*" if a.kind == "text" else mt))
                continue
            if a.kind == "select":
                w("  STEPselect& %s() { return %s; }" % (acc, m))
                w("  STEPselect* p%s() { return &%s; }" % (acc, m))
                continue
            if a.kind == "text":
                w("  STEPstring& %s() { return %s; }" % (acc, m))
                w("  const STEPstring& %s() const { return %s; }" % (acc, m))
                w("  void %s(const char* v) { %s = v ? v : \"\"; }" % (acc, m))
            elif a.kind in ("ref", "list", "reals", "texts"):
                w("  %s %s() const { return %s; }" % (mt, acc, m))
                w("  void %s(%s v) { %s = v; }" % (acc, mt, m))
                w("  %s* p%s() { return &%s; }" % (mt, acc, m))
            else:
                w("  %s %s() const { return %s; }" % (mt, acc, m))
                w("  void %s(%s v) { %s = v; }" % (acc, mt, m))
        w("")
        w("  void %sInit();" % e.cls)
        w("  void %sDestruct();" % e.cls)
        for d in e.decls:
            w("  %s" % d)
        w("")
        w("  // Attributes, in file order after those of the base class.")
        for a in e.attrs:
            if not (a.alias or a.dropped):
                w("  %s %s%s;" % (member_type(a), a.member, member_init(a, enums)))
        if e.fields:
            w("  // Not written to files.")
            for f in e.fields:
                w("  %s" % f)
        w("};")
        w("")
    w("// ---- Models ----")
    for s in schemas:
        w("// A model carrying the %s schema alone." % s.name)
        w("class ZANMDL_API %s : public STEPmodel {" % s.model)
        w(" public:")
        w("  explicit %s(StepMessageFn message = nullptr);" % s.model)
        w("  ~%s() override;" % s.model)
        if s.name == "ZAN2":
            w("  void %sClassInit() {}" % s.model)
            w("  void %sClassDestruct() {}" % s.model)
        for d in s.model_decls:
            w("  %s" % d)
        w("};")
        w("")
    head = next((s for s in schemas if s.name == CHAIN[0]), None)
    if head is not None:
        w("// The whole project model: every schema chained behind the project schema.")
        w("class ZANMDL_API ZanTotalModel : public %s {" % head.model)
        w(" public:")
        w("  explicit ZanTotalModel(StepMessageFn message = nullptr);")
        w("  ~ZanTotalModel() override;")
        w("};")
        w("")
    w("// ---- Readers and writers (entity table callbacks) ----")
    for e in order:
        w("ZANMDL_API STEPheader* Read%s(STEPcontext* ctx);" % e.cls)
        w("ZANMDL_API void Write%s(STEPcontext* ctx, STEPheader* inst);" % e.cls)
    w("")
    w("// ---- Schema descriptors ----")
    for s in schemas:
        w("ZANMDL_API APPobject0* %sSchema();" % s.name.capitalize())
    w("")
    return "\n".join(o)


def gen_cpp(schemas, by_cls, enums, order):
    o = []
    w = o.append
    w("// Generated by tools/zanschema.py from ZANMDL/schema/*.schema. Do not edit.")
    w('#include "zanmdl/entities.h"')
    w("")
    for s in schemas:
        for name, items in s.enums:
            w("const char* %s_literals[%d] = {%s};" % (
                name, len(items), ", ".join(c_string(lit) for _, lit in items)))
    w("")
    for e in order:
        attrs = chain_attrs(e, by_cls)
        base = e.base or "STEPheader"
        init_base = "%s(model)" % base
        w("// ---- %s ----" % e.cls)
        names = ['"id"'] + [c_string(a.name) for a in attrs]
        w("const char* %s::_p[] = {%s, nullptr};" % (e.cls, ", ".join(names)))
        w("const char* %s::_pm(int i) { return i >= 0 && i < %d ? _p[i] : nullptr; }" % (e.cls, len(names)))
        w("")
        w("%s::%s(STEPmodel* model) : %s {" % (e.cls, e.cls, init_base))
        w("  Type(kType);")
        for a in e.attrs:
            if a.alias or a.dropped:
                continue
            if a.kind in ("list", "reals"):
                w("  %s = new STEPaggr;" % a.member)
            elif a.kind == "texts":
                w("  %s = new STEPtextAggr;" % a.member)
            elif a.kind == "text" and a.default is not None:
                w("  %s = %s;" % (a.member, c_string(a.default)))
        w("  %sInit();" % e.cls)
        w("}")
        w("")
        w("%s::~%s() {" % (e.cls, e.cls))
        w("  %sDestruct();" % e.cls)
        for a in e.attrs:
            if a.alias or a.dropped:
                continue
            if a.kind in ("list", "reals"):
                w("  FreeList(%s);" % a.member)
            elif a.kind == "texts":
                w("  FreeTextList(%s);" % a.member)
        w("}")
        w("")
        if not e.init:
            w("void %s::%sInit() {}" % (e.cls, e.cls))
        if not e.destruct:
            w("void %s::%sDestruct() {}" % (e.cls, e.cls))
        w("")
        # Readers and writers walk the whole chain in file order.
        w("STEPheader* Read%s(STEPcontext* ctx) {" % e.cls)
        w("  auto* e = new %s();" % e.cls)
        w('  e->Id(rSTEPtext(ctx, "id"));')
        for a in attrs:
            w("  " + read_stmt(a, enums))
        if any("AfterRead()" in d for b in [e] + bases_of(e, by_cls) for d in b.decls):
            w("  e->AfterRead();")
        w("  return e;")
        w("}")
        w("")
        w("void Write%s(STEPcontext* ctx, STEPheader* inst) {" % e.cls)
        w("  auto* e = static_cast<%s*>(inst);" % e.cls)
        w('  wSTEPtext(ctx, "id", e->Id());')
        for a in attrs:
            w("  " + write_stmt(a))
        w("}")
        w("")
    w("// ---- Schema descriptors ----")
    for s in schemas:
        w("static APPentity k%sEntities[] = {" % s.name.capitalize())
        for e in sorted(s.entities, key=lambda x: x.type):
            sup = c_string(by_cls[e.base].name) if e.base else "nullptr"
            w("    {%s, Read%s, Write%s, %d, %s}," % (c_string(e.name), e.cls, e.cls, e.type, sup))
        w("    {nullptr, nullptr, nullptr, 0, nullptr},")
        w("};")
        w("static APPobject0 k%sSchema = {nullptr, %s, nullptr, nullptr, nullptr, k%sEntities};" % (
            s.name.capitalize(), c_string(s.name), s.name.capitalize()))
        w("APPobject0* %sSchema() { return &k%sSchema; }" % (s.name.capitalize(), s.name.capitalize()))
        w("")
    w("// ---- Models ----")
    for s in schemas:
        cap = s.name.capitalize()
        w("%s::%s(StepMessageFn message) : STEPmodel(10) {" % (s.model, s.model))
        w("  k%sSchema.message = message;" % cap)
        w("  AppObj(&k%sSchema);" % cap)
        w("  // The model keeps its own callback: another model of the same schemas rewrites the")
        w("  // shared descriptor but never redirects this model's messages.")
        w("  Message(message ? message : ShowStepError);")
        if s.name == "ZAN2":
            w("  %sClassInit();" % s.model)
        w("}")
        w("")
        w("%s::~%s() {" % (s.model, s.model))
        if s.name == "ZAN2":
            w("  %sClassDestruct();" % s.model)
        w("}")
        w("")
    head = next((s for s in schemas if s.name == CHAIN[0]), None)
    if head is not None:
        w("ZanTotalModel::ZanTotalModel(StepMessageFn message) : %s(message) {" % head.model)
        w("  // Each sub-model lends its schema to the chain and goes; this model stays current.")
        for s in schemas:
            if s is head:
                continue
            w("  {")
            w("    %s sub(nullptr);" % s.model)
            w("    AddModel(&sub);")
            w("    CurrentModel(this);")
            w("  }")
        w("  PrepareHash();")
        w("}")
        w("")
        w("ZanTotalModel::~ZanTotalModel() = default;")
        w("")
    return "\n".join(o)


def read_expr(a, enums):
    n = c_string(a.name)
    if a.kind == "text":
        return "rSTEPtext(ctx, %s)" % n
    if a.kind == "int":
        return "rSTEPint(ctx, %s)" % n
    if a.kind == "real":
        if a.readdef is not None:
            return "rSTEPrealDef(ctx, %s, %s)" % (n, a.readdef)
        return "rSTEPreal(ctx, %s)" % n
    if a.kind == "bool":
        return "rSTEPbool(ctx, %s)" % n
    if a.kind == "enum":
        return "static_cast<%s>(rSTEPenum(ctx, %s, %s_literals, %s_count))" % (a.enum, n, a.enum, a.enum)
    raise SchemaError("%s: no value reader for kind %s" % (a.name, a.kind))


def read_stmt(a, enums):
    n = c_string(a.name)
    m = "e->" + a.member
    if a.dropped:
        if a.kind in ("ref", "list", "reals", "texts", "select"):
            raise SchemaError("%s: only single values can be dropped" % a.name)
        if a.kind == "real":  # always written as null: a null must read without complaint
            return "(void)rSTEPrealDef(ctx, %s, %s);  // obsolete, not kept" % (n, a.readdef or 0)
        return "(void)%s;  // obsolete, not kept" % read_expr(a, enums)
    if a.kind == "ref":
        return "xrSTEPref(ctx, %s, &%s, %d);" % (n, m, a.target_type)
    if a.kind == "list":
        return "%s(ctx, %s, &%s, %d, %s);" % ("xrSTEPset" if a.set else "xrSTEPaggr", n, m, a.target_type,
                                             "true" if a.nullok else "false")
    if a.kind == "reals":
        return "xrSTEPaggrPrim(ctx, %s, &%s);" % (n, m)
    if a.kind == "texts":
        return "xrSTEPtextAggr(ctx, %s, &%s);" % (n, m)
    if a.kind == "select":
        return "rSTEPsel(ctx, %s, &%s);" % (n, m)
    if a.setter:
        return "e->%s(%s);" % (a.accessor, read_expr(a, enums))
    return "%s = %s;" % (m, read_expr(a, enums))


def write_stmt(a):
    n = c_string(a.name)
    m = "e->" + a.member
    if a.dropped:
        return "wSTEPnull(ctx, %s);" % n
    return {
        "text": "wSTEPtext(ctx, %s, %s);",
        "int": "wSTEPint(ctx, %s, %s);",
        "real": "wSTEPreal(ctx, %s, %s);",
        "bool": "wSTEPbool(ctx, %s, %s);",
        "ref": "xwSTEPref(ctx, %s, %s);",
        "list": "xwSTEPaggr(ctx, %s, %s);",
        "reals": "xwSTEPaggrPrim(ctx, %s, %s);",
        "texts": "xwSTEPtextAggr(ctx, %s, %s);",
        "select": "wSTEPsel(ctx, %s, &%s);",
    }[a.kind] % (n, m) if a.kind != "enum" else "wSTEPenum(ctx, %s, %s, %s_literals, %s_count);" % (
        n, m, a.enum, a.enum)


def bases_of(e, by_cls):
    out = []
    b = by_cls.get(e.base) if e.base else None
    while b is not None:
        out.append(b)
        b = by_cls.get(b.base) if b.base else None
    return out


def main(argv):
    check_only = "--check" in argv
    try:
        schemas = load()
        by_cls, enums = check(schemas)
        order = ordered(schemas, by_cls)
        outputs = {
            OUT_H: gen_header(schemas, by_cls, enums, order) + "\n",
            OUT_CPP: gen_cpp(schemas, by_cls, enums, order) + "\n",
        }
    except SchemaError as err:
        print("zanschema: %s" % err, file=sys.stderr)
        return 2
    stale = []
    for path, text in outputs.items():
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(path)
            if not check_only:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if check_only and stale:
        print("zanschema: generated sources are out of date: %s" % ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
