-- The card database. Keys are AUTOINCREMENT so a later row always gets a larger ID, also after
-- rows were removed. Text columns default to the empty text: an empty field is never NULL.

CREATE TABLE D_B (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    theDate TEXT NOT NULL DEFAULT '',
    theType TEXT NOT NULL DEFAULT '',
    BName TEXT NOT NULL DEFAULT '',
    BSex TEXT NOT NULL DEFAULT '',
    BPho TEXT NOT NULL DEFAULT '',
    BMob TEXT NOT NULL DEFAULT '',
    BMail TEXT NOT NULL DEFAULT '',
    BQQ TEXT NOT NULL DEFAULT '',
    BMSN TEXT NOT NULL DEFAULT '',
    BWW TEXT NOT NULL DEFAULT '',
    BDes TEXT NOT NULL DEFAULT '',
    DArea TEXT NOT NULL DEFAULT '',
    DCity TEXT NOT NULL DEFAULT '',
    DName TEXT NOT NULL DEFAULT '',
    DPart TEXT NOT NULL DEFAULT '',
    DJob TEXT NOT NULL DEFAULT '',
    DAdd TEXT NOT NULL DEFAULT '',
    DPho TEXT NOT NULL DEFAULT '',
    DFax TEXT NOT NULL DEFAULT '',
    DPos TEXT NOT NULL DEFAULT '',
    DWWW TEXT NOT NULL DEFAULT '',
    FAdd TEXT NOT NULL DEFAULT '',
    FPho TEXT NOT NULL DEFAULT '',
    FPro TEXT NOT NULL DEFAULT '',
    FDes TEXT NOT NULL DEFAULT '',
    theDel TEXT NOT NULL DEFAULT '否'
);
-- The duplicate test of the editor and the import.
CREATE INDEX D_B_Duplicate ON D_B (theType, BName, BSex);
-- The quick search on a name: the counters' subqueries match the names in this index alone
-- instead of reading every live card's row. It is made before D_B_Live, which the engine then
-- prefers for a condition on theDel alone: from D_B_Live the IDs come in order, which makes the
-- counters' list of them cheaper to build.
CREATE INDEX D_B_Name ON D_B (theDel, BName);
-- The live cards without reading a card row: theDel is the row's last column, so finding it in
-- the table means reading every card whole. The counters' subquery is answered from this index
-- alone, and the card list walks it newest first.
CREATE INDEX D_B_Live ON D_B (theDel, ID);

CREATE TABLE DList (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DID INTEGER NOT NULL,
    LDate TEXT NOT NULL DEFAULT '',
    LType TEXT NOT NULL DEFAULT '',
    LMemo TEXT NOT NULL DEFAULT '',
    theDel TEXT NOT NULL DEFAULT '否'
);
-- With theDel beside DID the visit counter never reads a visit row (its memo makes it long).
CREATE INDEX DList_DID ON DList (DID, theDel);
CREATE INDEX DList_LDate ON DList (LDate);

CREATE TABLE DJNR (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    DID INTEGER NOT NULL,
    JDate TEXT NOT NULL DEFAULT '',
    JMemo TEXT NOT NULL DEFAULT '',
    theDel TEXT NOT NULL DEFAULT '否'
);
CREATE INDEX DJNR_DID ON DJNR (DID, theDel);

CREATE TABLE D_Type (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    theName TEXT NOT NULL DEFAULT ''
);
CREATE INDEX D_Type_theName ON D_Type (theName);

CREATE TABLE D_Sex (theName TEXT NOT NULL DEFAULT '');
CREATE TABLE D_P (theName TEXT NOT NULL DEFAULT '');

CREATE TABLE D_Mr (
    theType TEXT NOT NULL DEFAULT '',
    theSex TEXT NOT NULL DEFAULT '',
    theP TEXT NOT NULL DEFAULT ''
);

CREATE TABLE D_XS (
    ID INTEGER PRIMARY KEY,
    theName TEXT NOT NULL DEFAULT '',
    theV TEXT NOT NULL DEFAULT '',
    theWidth INTEGER,
    theXS INTEGER NOT NULL DEFAULT 0,
    theInt INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE DPass (
    ID INTEGER PRIMARY KEY,
    thePass TEXT NOT NULL DEFAULT ''
);

CREATE TABLE D_SMS (
    ID INTEGER PRIMARY KEY,
    F1 TEXT NOT NULL DEFAULT '',
    F2 TEXT NOT NULL DEFAULT ''
);

CREATE TABLE D_SMS1 (
    F1 TEXT NOT NULL DEFAULT '',
    F2 TEXT NOT NULL DEFAULT ''
);

CREATE TABLE D_SMS2 (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    F1 TEXT NOT NULL DEFAULT '',
    F2 TEXT NOT NULL DEFAULT '',
    F3 TEXT NOT NULL DEFAULT ''
);

-- The month-day windows of the anniversaries (the list of all cards, the start-up reminder) read
-- characters 6 to 10 of every date: this index holds what the reminder's count needs, so that
-- count reads the index alone instead of every anniversary row.
CREATE INDEX DJNR_JDate ON DJNR (JDate, theDel);
