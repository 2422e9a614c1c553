#pragma once

// An independent copy of the statement texts and holder names of the
// upgrade, typed in again and kept apart from the program's own step
// list so that a slip in either shows. Probe texts are written out for the
// main pass; the second pass's differ only in naming baza1.

#include <QList>
#include <QString>

namespace expected {

// The server's maintenance lock, taken before the first statement of a run
// and released after its last one.
inline const QString takeLock = QStringLiteral(
    "SELECT GET_LOCK('tarnel_maintenance', 0) AS taken, IS_USED_LOCK('tarnel_maintenance') AS holder");
inline const QString releaseLock = QStringLiteral("SELECT RELEASE_LOCK('tarnel_maintenance')");

struct Action {
    QString main;   // holder of the main pass ("" for a statement the data layer generates)
    QString second; // holder of the second pass
    QString text;   // the text as quoted; for a generated statement a regular expression
    bool loop = false; // sent per stored firm name, not once per step
};

// The guard of a later action of a step with several actions.
struct LaterGuard {
    QString main, second;
    QString text; // a probe names baza, like the steps' probes
    bool probe;
};

struct Step {
    int number;
    QString kind; // "unconditional", "probe", "row check", "loop"
    QString guardMain, guardSecond, guardText;
    QList<Action> actions;
    // Sent in this order, each before its action, when the step's own guard
    // finds its first action in place.
    QList<LaterGuard> laterGuards;
};

inline const QString multigarancija = QStringLiteral(
    R"sql(CREATE ALGORITHM=UNDEFINED VIEW `multigarancija` AS  select sbroj.id as sbrojid, 'faktura' as )sql"
    R"sql(dokument, specifikacija.idf as dokumentid, fakturi.ci AS ci, fakturi.rdatum as datum, )sql"
    R"sql(fakturi.zdatum as zdatum, fakturi.rbroj as srbroj, fakturi.zbroj as zbroj, fakturi.tip as tip, 0 as )sql"
    R"sql(g30vk, 0 as g30, (select f.g20 from fakturi as f where f.id=specifikacija.idf) as g20vk, )sql"
    R"sql(round(sum(round(((specifikacija.zakolicina)*specifikacija.normativ)/proformau.kolicina*carina,16)),0) )sql"
    R"sql(as g20, garancijarb from specifikacija inner join proformau on specifikacija.idp=proformau.id inner )sql"
    R"sql(join  sbroj on proformau.sbrojid=sbroj.id inner join fakturi on specifikacija.idf=fakturi.id group )sql"
    R"sql(by specifikacija.idf, sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'sporedni' as )sql"
    R"sql(dokument, spored.id as dokumentid, spored.ci AS ci, spored.datum as datum, null as zdatum, )sql"
    R"sql(spored.rbroj as srbroj, null as zbroj, null as tip, 0 as g30vk, 0 as g30, (select spored.g20 from )sql"
    R"sql(spored as s where s.id=spored.id) as g20vk, )sql"
    R"sql(round(sum(round(sporedni.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from )sql"
    R"sql(sporedni inner join spored on spored.id=sporedni.broj inner join proformau on )sql"
    R"sql(sporedni.idp=proformau.id inner join sbroj on proformau.sbrojid=sbroj.id group by spored.id, )sql"
    R"sql(sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'profaktura' as dokument, )sql"
    R"sql(profakturi.id as dokumentid, profakturi.ci AS ci, profakturi.datumr as datum, profakturi.zdatum as )sql"
    R"sql(zdatum, profakturi.rbroj as srbroj, profakturi.zbroj as zbroj, profakturi.tip as tip, 0 as g30vk, 0 )sql"
    R"sql(as g30, (select p.g20 from profakturi as p where p.id=profakturi.id) as g20vk, )sql"
    R"sql(round(sum(round(profaktura.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from )sql"
    R"sql(profakturi inner join profaktura on profakturi.id=profaktura.broj inner join proformau on )sql"
    R"sql(profaktura.idp=proformau.id inner join sbroj on proformau.sbrojid=sbroj.id group by profakturi.id, )sql"
    R"sql(sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'ima4' as dokument, ima4l.id as )sql"
    R"sql(dokumentid, ima4l.ci AS ci, ima4l.datumr as datum, ima4l.zdatum as zdatum, ima4l.rbroj as srbroj, )sql"
    R"sql(ima4l.zbroj as zbroj, ima4l.tip as tip, 0 as g30vk, 0 as g30, (select i.g20 from ima4l as i where )sql"
    R"sql(i.id=ima4l.id) as g20vk, round(sum(round(ima4s.kolicina/proformau.kolicina*carina,16)),0) as g20, )sql"
    R"sql(garancijarb from ima4l inner join ima4s on ima4l.id=ima4s.broj inner join proformau on )sql"
    R"sql(ima4s.idp=proformau.id inner join sbroj on proformau.sbrojid=sbroj.id group by ima4l.id, sbroj.id, )sql"
    R"sql(garancijarb  union all select sbroj.id as sbrojid, 'ima7' as dokument, ima7l.id as dokumentid, )sql"
    R"sql(ima7l.ci AS ci, ima7l.datumr as datum, ima7l.zdatum as zdatum, ima7l.rbroj as srbroj, ima7l.zbroj )sql"
    R"sql(as zbroj, ima7l.tip as tip, 0 as g30vk, 0 as g30, (select i.g20 from ima7l as i where )sql"
    R"sql(i.id=ima7l.id) as g20vk, round(sum(round(ima7s.kolicina/proformau.kolicina*carina,16)),0) as g20, )sql"
    R"sql(garancijarb from ima7l inner join ima7s on ima7l.id=ima7s.broj inner join proformau on )sql"
    R"sql(ima7s.idp=proformau.id inner join sbroj on proformau.sbrojid=sbroj.id group by ima7l.id, sbroj.id, )sql"
    R"sql(garancijarb  union all select sbroj.id as sbrojid, 'uvoz' as dokument, sbroj.id as dokumentid, )sql"
    R"sql(sbroj.ci AS ci, sbroj.data as datum, sbroj.zdatum as zdatum, sbroj.sbr as srbroj, sbroj.zbroj, )sql"
    R"sql(sbroj.tip as tip, sbroj.g30 as g30vk, (select sum(carina) from proformau where )sql"
    R"sql(proformau.sbrojid=sbroj.id) as g30, 0 as g20vk, 0 as g20, garancijarb from sbroj group by sbroj.id, )sql"
    R"sql(garancijarb)sql");

inline const QString fakturiuslugi = QStringLiteral(
    R"sql(CREATE ALGORITHM=TEMPTABLE VIEW fakturiuslugi AS   select fakturi.br AS br, sum(faktura.kolicina) )sql"
    R"sql(AS kolicina, sum(faktura.vrednost) AS vrednost, proizvoditeli.ime AS firma,  proizvoditeli.Id AS )sql"
    R"sql(id, 0 AS uslugi, fakturi.rdatum AS datum  from fakturi join faktura  on fakturi.Id=faktura.broj  )sql"
    R"sql(join nalozi  on faktura.idnm=nalozi.Id  join proizvoditeli  on )sql"
    R"sql(proizvoditeli.Id=nalozi.proizvoditeliid group by proizvoditeli.Id, fakturi.br, fakturi.rdatum  )sql"
    R"sql(union all  select fakturi.br AS br, 0 AS kolicina, 0 AS vrednost, proizvoditeli.ime AS firma,  )sql"
    R"sql(proizvoditeli.Id AS id, sum(uslugi.vrednost) AS uslugi, fakturi.rdatum AS datum  from fakturi  left )sql"
    R"sql(join uslugi  on fakturi.Id=uslugi.fakturiid left join proizvoditeli  on )sql"
    R"sql(proizvoditeli.Id=uslugi.proizvoditeliid group by proizvoditeli.Id, fakturi.br, fakturi.rdatum  )sql"
    R"sql(order by br)sql");

inline const QString saldo = QStringLiteral(
    R"sql(CREATE ALGORITHM=UNDEFINED VIEW `saldo` AS  SELECT CASE WHEN SUBSTRING(SBroj.sbr,3,2)='MK' THEN )sql"
    R"sql(CONCAT(Sbroj.sbr) ELSE CONCAT(Sbroj.sbr,'/',Sbroj.ci,'/',YEAR(data)) END AS sbroj,  )sql"
    R"sql(proformau.sbrojid, proformau.id, proformau.tarifa, proformau.tarifaid, )sql"
    R"sql(proformau.kolicina/proformau.tkolicina as koef, proizvoditeliid,  ROUND(proformau.kolicina,2) AS )sql"
    R"sql(zadolzeno,ROUND(proformau.tkolicina,2) AS zadolzenot, ROUND((SELECT IFNULL(SUM(normativ.zakolicina )sql"
    R"sql(* normativ.normativ),0) FROM normativ WHERE normativ.idp=proformau.id)+ (SELECT )sql"
    R"sql(IFNULL(SUM(sp_kolicina),0) FROM normativ WHERE normativ.idp=proformau.id)+ (SELECT )sql"
    R"sql(IFNULL(SUM(Sporedni.kolicina),0) FROM Sporedni WHERE Sporedni.idp=proformau.id AND )sql"
    R"sql(Sporedni.idnm=0)+ (SELECT IFNULL(SUM(profaktura.kolicina),0) FROM profaktura WHERE )sql"
    R"sql(profaktura.idp=proformau.id)+ (SELECT IFNULL(SUM(ima4s.kolicina),0) FROM ima4s WHERE )sql"
    R"sql(ima4s.idp=proformau.id) + (SELECT IFNULL(SUM(ima7s.kolicina),0) FROM ima7s WHERE )sql"
    R"sql(ima7s.idp=proformau.id),2) AS razdolzeno,  ROUND(proformau.kolicina- (SELECT )sql"
    R"sql(IFNULL(SUM(normativ.zakolicina * normativ.normativ),0) FROM normativ WHERE )sql"
    R"sql(normativ.idp=proformau.id)- (SELECT IFNULL(SUM(sp_kolicina),0) FROM normativ WHERE )sql"
    R"sql(normativ.idp=proformau.id)- (SELECT IFNULL(SUM(Sporedni.kolicina),0) FROM Sporedni WHERE )sql"
    R"sql(Sporedni.idp=proformau.id AND Sporedni.idnm=0)- (SELECT IFNULL(SUM(profaktura.kolicina),0) FROM )sql"
    R"sql(profaktura WHERE profaktura.idp=proformau.id)- (SELECT IFNULL(SUM(ima4s.kolicina),0) FROM ima4s )sql"
    R"sql(WHERE ima4s.idp=proformau.id)- (SELECT IFNULL(SUM(ima7s.kolicina),0) FROM ima7s WHERE )sql"
    R"sql(ima7s.idp=proformau.id),2) as ostatok,  ROUND(proformau.tkolicina- (SELECT )sql"
    R"sql(IFNULL(SUM(normativ.zakolicina * normativ.normativ/koef),0) FROM normativ WHERE )sql"
    R"sql(normativ.idp=proformau.id)- (SELECT IFNULL(SUM(sp_kolicina/koef),0) FROM normativ WHERE )sql"
    R"sql(normativ.idp=proformau.id)- (SELECT IFNULL(SUM(Sporedni.kolicina/koef),0) FROM Sporedni WHERE )sql"
    R"sql(Sporedni.idp=proformau.id AND Sporedni.idnm=0)- (SELECT IFNULL(SUM(profaktura.kolicina/koef),0) )sql"
    R"sql(FROM profaktura WHERE profaktura.idp=proformau.id)- (SELECT IFNULL(SUM(ima4s.kolicina/koef),0) FROM )sql"
    R"sql(ima4s WHERE ima4s.idp=proformau.id)- (SELECT IFNULL(SUM(ima7s.kolicina/koef),0) FROM ima7s WHERE )sql"
    R"sql(ima7s.idp=proformau.id),2) as ostatokt,  proformau.zemja, proformau.em, proformau.tem,  )sql"
    R"sql(proformau.preferencijal, proformau.opis,  proformau.sifra  from proformau INNER JOIN SBroj ON )sql"
    R"sql(ProformaU.sbrojid=SBroj.id GROUP BY proformau.id)sql");

namespace detail {
struct Guard { QString kind, main, second, text; };
inline Guard unconditional() { return {QStringLiteral("unconditional"), {}, {}, {}}; }
inline Guard guard(const char* main, const char* second, const char* text)
{
    const QString t = QString::fromUtf8(text);
    return {t.startsWith(QLatin1String("SELECT * FROM information_schema")) ? QStringLiteral("probe") : QStringLiteral("row check"),
            QString::fromUtf8(main), QString::fromUtf8(second), t};
}
inline Guard loop(const char* name, const char* text)
{
    return {QStringLiteral("loop"), QString::fromUtf8(name), QString::fromUtf8(name), QString::fromUtf8(text)};
}
inline Action act(const char* main, const char* second, const QString& text)
{
    return {QString::fromUtf8(main), QString::fromUtf8(second), text};
}
inline Action act(const char* main, const char* second, const char* text)
{
    return act(main, second, QString::fromUtf8(text));
}
inline Action loopAct(const char* name, const char* text)
{
    return {QString::fromUtf8(name), QString::fromUtf8(name), QString::fromUtf8(text), true};
}
inline Action sent(const char* pattern)
{
    return {{}, {}, QString::fromUtf8(pattern)};
}
struct Row {
    int number;
    Guard guard;
    QList<Action> actions;
};
inline LaterGuard later(const char* main, const char* second, const char* text)
{
    const QString t = QString::fromUtf8(text);
    return {QString::fromUtf8(main), QString::fromUtf8(second), t,
            t.startsWith(QLatin1String("SELECT * FROM information_schema"))};
}
} // namespace detail

// The guards of the actions after the first one of each step that has several.
inline QList<LaterGuard> laterGuards(int step)
{
    using detail::later;
    switch (step) {
    case 9:
        return {later("qryPotpisnik", "qryPotpisnik1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='lica' AND column_name='potpisnik')sql")};
    case 24:
        return {later("qryGaranciiRow", "qryGaranciiRow1", R"sql(SELECT * FROM garancii LIMIT 1)sql"),
                later("qryGarancijaRb", "qryGarancijaRb1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='sbroj' AND column_name='garancijarb')sql"),
                later("qrySBrojGarancija", "qrySBrojGarancija1", R"sql(SELECT * FROM sbroj WHERE garancijarb IS NOT NULL LIMIT 1)sql"),
                later("qryMultiGarancija", "qryMultiGarancija1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='multigarancija')sql")};
    case 25:
        return {later("qryOperaciiNalozi", "qryOperaciiNalozi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operaciinalozi')sql"),
                later("qryNaloziOpis", "qryNaloziOpis1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='naloziopis')sql"),
                later("qryOperaciiRow", "qryOperaciiRow1", R"sql(SELECT * FROM operacii LIMIT 1)sql")};
    case 46:
        return {later("qryProizvodiNorma", "qryProizvodiNorma1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvodinorma')sql"),
                later("qrySaldo", "qrySaldo1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='saldo')sql")};
    case 48:
        return {later("qryOperNaloziRb", "qryOperNaloziRb1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operaciinalozi' AND column_name='rb')sql"),
                later("qryProizvoditeliLica", "qryProizvoditeliLica1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvoditeli' AND column_name='magacin_primil')sql")};
    default:
        return {};
    }
}

inline QList<Step> steps()
{
    using namespace detail;
    const QList<Row> rows = {
    {1, unconditional(), {act("truncnorma", "truncnorma", R"sql(TRUNCATE Norma)sql")}},
    {2, unconditional(), {act("HR", "HR", R"sql(UPDATE `zemja` SET `pref`='EU' WHERE `zemja`='HR')sql")}},
    {3, guard("izjava_p", "izjava_p1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profakturi' AND column_name='izjava')sql"), {act("alterprofakturi", "alterprofakturi", R"sql(ALTER TABLE profakturi ADD COLUMN `izjava` tinyint(1) NOT NULL)sql")}},
    {4, unconditional(), {act("alterfakturi", "alterfakturi", R"sql(ALTER TABLE fakturi CHANGE COLUMN `izjava` `izjava` tinyint(1) NOT NULL DEFAULT '0')sql")}},
    {5, guard("ci1014", "ci1014", R"sql(SELECT * FROM ci WHERE sifra=1014)sql"), {act("ci", "ci", R"sql(INSERT INTO `ci` (`sifra`, `ispostava`) VALUES ('1014', 'ЦИ СКОПЈЕ 4');)sql")}},
    {6, unconditional(), {act("ci1", "ci1", R"sql(DELETE FROM `ci` WHERE sifra=5555)sql")}},
    {7, guard("zemjaRS", "zemjaRS", R"sql(SELECT * FROM zemja WHERE zemja='RS')sql"), {act("RS", "RS", R"sql(INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('RS', 'Србија', 'RS');)sql")}},
    {8, guard("zemjaME", "zemjaME", R"sql(SELECT * FROM zemja WHERE zemja='ME')sql"), {act("ME", "ME", R"sql(INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('ME', 'Црна Гора', 'ME');)sql")}},
    {9, guard("ol_u", "ol_u1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='upravitel')sql"), {act("alterupravitel", "alterupravitel", R"sql(ALTER TABLE korisnik ADD COLUMN `upravitel` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.', ADD COLUMN `upravitell` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.';)sql"),
        act("alterol", "alterol", R"sql(ALTER TABLE lica ADD COLUMN `potpisnik` int(1) NOT NULL DEFAULT '0';)sql")}},
    {10, guard("zabeleska_nalozi", "zabeleska_nalozi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='nalozi' AND column_name='zabeleska')sql"), {act("alternalozi", "alternalozi1", R"sql(ALTER TABLE nalozi ADD COLUMN `zabeleska` varchar(100) CHARACTER SET 'cp1251' NULL)sql")}},
    {11, guard("zabeleska_fakturi", "zabeleska_fakturi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturi' AND column_name='zabeleska')sql"), {act("alterfakturizab", "alterfakturizab1", R"sql(ALTER TABLE fakturi ADD COLUMN `zabeleska` text CHARACTER SET 'cp1251' NULL)sql")}},
    {12, guard("qryNOK", "qryNOK1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='kurs' AND column_name='NOK')sql"), {act("AlterNOK", "AlterNOK1", R"sql(ALTER TABLE `kurs` ADD COLUMN `NOK` decimal(10,4) NOT NULL DEFAULT '0.0000';)sql")}},
    {13, guard("qryNormativZbirno", "qryNormativZbirno1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='normativzbirno')sql"), {act("AlterNormativZbirno", "AlterNormativZbirno1", R"sql(ALTER TABLE `korisnik` ADD COLUMN `normativzbirno` int(1) NOT NULL DEFAULT '0';)sql")}},
    {14, guard("qryFolder", "qryFolder1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='folder')sql"), {act("AlterFolder", "AlterFolder1", R"sql(ALTER TABLE `korisnik` ADD COLUMN `folder` varchar(100) CHARACTER SET 'utf8' NULL DEFAULT 'c:\\tarnel II\\backup\\';)sql")}},
    {15, unconditional(), {act("AlterSbroj", "AlterSbroj1", R"sql(ALTER TABLE sbroj CHANGE COLUMN `stproforma` `stproforma` varchar(30) NULL, CHANGE COLUMN `stfirma` `stfirma` varchar(50) NOT NULL;)sql")}},
    {16, guard("qryFra", "qryFra1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturi' AND column_name='certifikat')sql"), {act("AlterFra", "AlterFra1", R"sql(ALTER TABLE `fakturi` ADD COLUMN `certifikat` varchar(20) CHARACTER SET 'cp1251' NULL)sql")}},
    {17, guard("qryKor", "qryKor1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='emb')sql"), {act("AlterKor", "AlterKor1", R"sql(ALTER TABLE `korisnik` ADD COLUMN `EMB` varchar(10) CHARACTER SET 'utf8' NULL, ADD COLUMN `telefon` varchar(20) CHARACTER SET 'utf8' NULL, ADD COLUMN `email` varchar(50) CHARACTER SET 'utf8' NULL)sql")}},
    {18, loop("qStranski", R"sql(select distinct stfirma from sbroj)sql"), {
        loopAct("qFirmi", R"sql(select * from stfirmi where ime like :i)sql"),
        loopAct("AlterS", R"sql(update sbroj set stfirma=:firma where stfirma=:f1)sql")}},
    {19, guard("qryProfakturi", "qryProfakturi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profakturi' AND column_name='transport')sql"), {act("cmdProfakturi", "cmdProfakturi1", R"sql(ALTER TABLE `profakturi` ADD COLUMN `transport` decimal(10,2) NOT NULL DEFAULT '0', ADD COLUMN `relacija` varchar(100) CHARACTER SET 'cp1251' NULL)sql")}},
    {20, guard("qryFaktur", "qryFaktur1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='faktur' AND column_name='vidkoleti')sql"), {act("cmdFaktur", "cmdFaktur1", R"sql(ALTER TABLE `faktur` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql")}},
    {21, guard("qryFaktura", "qryFaktura1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='faktura' AND column_name='vidkoleti')sql"), {act("cmdFaktura", "cmdFaktura1", R"sql(ALTER TABLE `faktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql")}},
    {22, guard("qryFakturaS", "qryFakturaS1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturas' AND column_name='vidkoleti')sql"), {act("cmdFakturaS", "cmdFakturaS1", R"sql(ALTER TABLE `fakturas` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql")}},
    {23, guard("qryProfaktura", "qryProfaktura1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profaktura' AND column_name='vidkoleti')sql"), {act("cmdProfaktura", "cmdProfaktura1", R"sql(ALTER TABLE `profaktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql")}},
    {24, guard("qryGarancii", "qryGarancii1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='garancii')sql"), {
        act("cmdGarancii", "cmdGarancii1", R"sql(CREATE TABLE `garancii` ( `Id` int(11) NOT NULL auto_increment, `rb` int(11) NULL,  `broj` varchar(30) CHARACTER SET 'cp1251' NULL, `vazido` date NULL, `iznos` int(11) NULL, `procent` int(11) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("qryKorisnik", "qryKorisnik1", R"sql(select * from korisnik)sql"),
        act("InsertGarancii", "InsertGarancii1", R"sql(select * from garancii)sql"),
        sent(R"(^INSERT INTO `garancii` \()"),
        act("AlterSBrojGarancija", "AlterSBrojGarancija1", R"sql(ALTER TABLE `sbroj` ADD COLUMN `garancijarb` int(11) NULL;)sql"),
        act("UpdateSBrojGarancija", "UpdateSBrojGarancija1", R"sql(update sbroj set garancijarb=1)sql"),
        act("CreateMultiGarancija", "CreateMultiGarancija1", multigarancija)}},
    {25, guard("qryOperacii", "qryOperacii1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operacii')sql"), {
        act("cmdOperacii", "cmdOperacii1", R"sql(CREATE TABLE `operacii` ( `Id` int(11) NOT NULL auto_increment, `opisEN` varchar(50) NULL, `opisDE` varchar(50) NULL, `em` varchar(3) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("cmdOperaciiNalozi", "cmdOperaciiNalozi1", R"sql(CREATE TABLE `operaciinalozi` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `operacija` varchar(50) NULL, `normativ` decimal(10,2) NULL, `em` varchar(3) NULL, `cena` decimal(10,5) NULL, `proizvoditel` varchar(50) CHARACTER SET 'cp1251' NULL, `iznos` decimal(10,2) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("cmdNaloziOpis", "cmdNaloziOpis1", R"sql(CREATE TABLE `naloziopis` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `art` varchar(30) NULL, `style` varchar(20) NULL, `va` varchar(20) NULL, `color` varchar(20) NULL, `decade` varchar(20) NULL, `orderno` varchar(20) NULL, `posno` varchar(20) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("InsertOperacii", "InsertOperacii1", R"sql(INSERT INTO `operacii` (`opisEN`, `em`) VALUES  ('Sewing','PCS'), ('Ironing','PCS'), ('100 % test','PCS'), ('Print','PCS'), ('Embroidery','PCS'), ('Allowance handling fabric','PCS'), ('Allowance handling accessories','PCS'), ('Wrap in tissue paper','PCS'), ('Tissue paper','PCS'), ('Polybag','PCS'), ('Commission laying  1 x 0.10','PCS'), ('Commission hanging  1 x 0.15','PCS'), ('Carton box size 2  1 x 0.500','PCS'), ('Carton box size 3  1 x 0.633','PCS'), ('Carton box size 4  1 x 0.930','PCS'), ('Price label 57980 D/H','PCS'), ('Accessories','PCS'), ('Roll. Label','PCS'), ('Label TKG 5 x 0.053','PCS'))sql")}},
    {26, unconditional(), {act("cmdKorisnik", "cmdKorisnik", R"sql(ALTER TABLE `korisnik` CHANGE COLUMN `brgar` `brgar` varchar(30) CHARACTER SET 'cp1251' NOT NULL, CHANGE COLUMN `odobrenie` `odobrenie` varchar(30) CHARACTER SET 'cp1251' NOT NULL;)sql")}},
    {27, unconditional(), {act("MRNFakturi", "MRNFakturi1", R"sql(ALTER TABLE `fakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql")}},
    {28, unconditional(), {act("MRNProFakturi", "MRNProFakturi1", R"sql(ALTER TABLE `profakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql")}},
    {29, unconditional(), {act("MRNSBroj", "MRNSBroj1", R"sql(ALTER TABLE `sbroj` CHANGE COLUMN `Sbr` `Sbr` varchar(30) NULL;)sql")}},
    {30, unconditional(), {act("MRNima4", "MRNima41", R"sql(ALTER TABLE `ima4l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql")}},
    {31, unconditional(), {act("MRNima7", "MRNima71", R"sql(ALTER TABLE `ima7l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql")}},
    {32, unconditional(), {act("cmdNalozi", "cmdNalozi1", R"sql(ALTER TABLE `nalozi` CHANGE COLUMN `stopis` `stopis` varchar(250) NOT NULL, CHANGE COLUMN `idsbroj` `idsbroj` varchar(18) NULL DEFAULT '0')sql")}},
    {33, unconditional(), {act("AlterVgradeni", "AlterVgradeni1", R"sql(ALTER TABLE vgradeni CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL)sql")}},
    {34, unconditional(), {act("AlterUslugi", "AlterUslugi1", R"sql(ALTER TABLE uslugi CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL)sql")}},
    {35, unconditional(), {act("ProformaUArtikal", "ProformaUArtikal1", R"sql(ALTER TABLE `proformau` CHANGE COLUMN `sifra` `sifra` varchar(20) NOT NULL;)sql")}},
    {36, guard("qryUslugi", "qryUslugi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturiuslugi')sql"), {
        act("CreateFakUslugi", "CreateFakUslugi1", fakturiuslugi)}},
    {37, guard("qrySpecDav", "qrySpecDav1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND column_name='specdavacki')sql"), {act("AlterSpecDav", "AlterSpecDav1", R"sql(ALTER TABLE `pecatenje` ADD COLUMN `specdavacki` int(1) NULL DEFAULT '0')sql")}},
    {38, guard("qrySeason", "qrySeason1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='naloziopis' AND column_name='season')sql"), {act("AlterSeason", "AlterSeason1", R"sql(ALTER TABLE `naloziopis` ADD COLUMN `season` varchar(20) CHARACTER SET 'cp1251' NULL AFTER `decade`;)sql")}},
    {39, unconditional(), {act("NaloziCena", "NaloziCena1", R"sql(ALTER TABLE `nalozi` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql")}},
    {40, unconditional(), {act("FakturaCena", "FakturaCena1", R"sql(ALTER TABLE `faktura` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql")}},
    {41, unconditional(), {act("FakturCena", "FakturCena1", R"sql(ALTER TABLE `faktur` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql")}},
    {42, unconditional(), {act("FakturaSCena", "FakturaSCena1", R"sql(ALTER TABLE `fakturas` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql")}},
    {43, unconditional(), {act("SBrojVrednost", "SBrojVrednost1", R"sql(ALTER TABLE `sbroj` CHANGE COLUMN `vk_vrednost` `vk_vrednost` decimal(20,6) NOT NULL DEFAULT '.000000')sql")}},
    {44, guard("PecatenjeDecimali", "PecatenjeDecimali1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND column_name='decimali')sql"), {act("AddDecimali", "AddDecimali1", R"sql(ALTER TABLE `pecatenje` ADD COLUMN `decimali` int(1) NOT NULL DEFAULT '2', ADD COLUMN `decimaliuvoz` int(1) NOT NULL DEFAULT '2')sql")}},
    {45, guard("qryTekstovi", "qryTekstovi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tekstovi')sql"), {act("CreateTekstovi", "CreateTekstovi1", R"sql(CREATE TABLE `tekstovi` ( `Id` int(11) NOT NULL auto_increment, `licezapriem` varchar(100) NULL, `uvoznik_izdal` varchar(50) NULL, `magacin_primil` varchar(50) NULL, `krojnica` varchar(50) NULL, `sivalna` varchar(50) NULL, `zavrsno` varchar(50) NULL, `magacin_izdal` varchar(50) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql")}},
    {46, guard("qryProizvodi", "qryProizvodi1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvodi')sql"), {act("CreateProizvodi", "CreateProizvodi1", R"sql(CREATE TABLE proizvodi ( `Id` int(11) NOT NULL auto_increment, `opis` varchar(100) CHARACTER SET 'cp1251' NULL,  `model` varchar(30), PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("CreateProizvodiNorma", "CreateProizvodiNorma1", R"sql(CREATE TABLE proizvodinorma ( `Id` int(11) NOT NULL auto_increment, `IDProizvod` int(11) NOT NULL DEFAULT '0', `sifraartikal` varchar(50) NULL, `opis` varchar(100), `normativ` double NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        act("CreateSaldo", "CreateSaldo1", saldo)}},
    {47, guard("qryCertIzjava", "qryCertIzjava1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND column_name='certifikatizjava')sql"), {act("AlterCertIzjava", "AlterCertIzjava1", R"sql(ALTER TABLE `pecatenje` ADD COLUMN `certifikatizjava` varchar(50) CHARACTER SET 'cp1251' NULL DEFAULT 'И З Ј А В У В А М';)sql")}},
    {48, guard("qryOper", "qryOper1", R"sql(SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operacii' AND column_name='rb')sql"), {act("AlterOper", "AlterOper1", R"sql(ALTER TABLE `operacii` ADD COLUMN `rb` int(11) NULL DEFAULT '0' AFTER `Id`)sql"),
        act("AlterOperNalozi", "AlterOperNalozi1", R"sql(ALTER TABLE `operaciinalozi` ADD COLUMN `rb` int(11) NULL)sql"),
        act("AlterProizvoditeliLica", "AlterProizvoditeliLica1", R"sql(ALTER TABLE `proizvoditeli` ADD COLUMN `magacin_primil` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `krojnica` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `sivalna` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `zavrsno` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `magacin_izdal` varchar(50) CHARACTER SET 'cp1251' NULL)sql")}},
    };
    QList<Step> out;
    for (const Row& r : rows)
        out.append({r.number, r.guard.kind, r.guard.main, r.guard.second, r.guard.text, r.actions, laterGuards(r.number)});
    return out;
}

} // namespace expected
