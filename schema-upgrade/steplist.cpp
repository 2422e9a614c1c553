/*
 * Builds the upgrade's step table once from small builder functions, checks it the first time it
 * is read, and maps its pass-neutral entries onto each pass. buildStepList lays out the steps one
 * to a line. stepList checks that the numbers match their positions and that guards sit only where
 * they belong, then keeps the table for the program's life. step, mainPass and secondPass choose
 * steps and the order they run in. holderName and guardText turn a step's holder names and probes
 * into what a given pass sends, by adding the database's twin suffix or building a probe against
 * that pass's database.
 */
#include "schema-upgrade/steplist.h"

#include "dbaccess/probes.h"
#include "schema-upgrade/views.h"

#include "dbaccess/error.h"

namespace upgrade {
namespace {

// Builders that make each row of the table read like a row of the upgrade's step list.
Action exec(HolderName holder, const char* text)
{
    // An Execute action keeps its command in the first declaration and leaves the second
    // declaration and the guard empty. It stays unguarded until unless() gives it a check, so a
    // step's first action must come from a builder like this one.
    return {ActionKind::Execute, {holder, text}, {}};
}

Step unconditional(int number, HolderName holder, const char* text)
{
    // The step has no guard declaration, table or column, so guardText gives empty text for it.
    // Its single action is the command, which runs on every start.
    return {number, StepKind::Unconditional, {}, nullptr, nullptr, {exec(holder, text)}};
}

Step columnProbe(int number, HolderName probe, const char* table, const char* column, std::vector<Action> actions)
{
    // Only the probe holder's name is kept here, and its text stays null. checkText builds the
    // probe's query per pass from table and column, naming that pass's database. tableProbe below
    // differs only in leaving the column null.
    return {number, StepKind::ColumnProbe, {probe}, table, column, std::move(actions)};
}

Step tableProbe(int number, HolderName probe, const char* table, std::vector<Action> actions)
{
    return {number, StepKind::TableProbe, {probe}, table, nullptr, std::move(actions)};
}

Step rowCheck(int number, HolderName check, const char* text, std::vector<Action> actions)
{
    // Unlike the probes, a row check carries its own fixed query text, which both passes send
    // unchanged. The step acts when that query yields no row.
    return {number, StepKind::RowCheck, {check, text}, nullptr, nullptr, std::move(actions)};
}

Step loop(int number, Declaration source, Action action)
{
    // The source query serves as the step's guard declaration, so guardText returns it for a loop.
    // The loop has exactly one action and, like an unconditional step, may carry no action guard.
    return {number, StepKind::Loop, source, nullptr, nullptr, {std::move(action)}};
}

// The guard of a later action of a step: the action runs unless `effect`
// finds what it makes.
Action unless(Check effect, Action action)
{
    // This overwrites the action's guard, which every builder leaves empty, so each action ends up
    // with at most the one check given here.
    action.guard = effect;
    return action;
}

Check column(HolderName probe, const char* table, const char* column)
{
    // The three Check builders mirror the probe and row-check step builders field for field. A
    // later action's guard is therefore turned into text by the same checkText as a step's own
    // guard.
    return {StepKind::ColumnProbe, {probe}, table, column};
}

Check table(HolderName probe, const char* table)
{
    return {StepKind::TableProbe, {probe}, table, nullptr};
}

Check row(HolderName check, const char* text)
{
    return {StepKind::RowCheck, {check, text}, nullptr, nullptr};
}

// A check that only a database not yet stamped with the version needs.
Check untilStamped(Check check)
{
    // Only this flag changes. In this table the sbroj check of step 24 is the one entry that uses
    // it.
    check.untilStamped = true;
    return check;
}

// One guarantee row from the first row of korisnik.
Action seedGuarantee(Declaration korisnik, Declaration insert)
{
    // The korisnik query and the garancii query travel as the first and second declarations. The
    // action has no guard of its own until unless() adds one, as step 24 does with its check for
    // an existing garancii row.
    return {ActionKind::SeedGuarantee, korisnik, insert};
}

// Per distinct stored name, qFirmi, then at most one AlterS.
Action normaliseFirmNames(Declaration firms, Declaration update)
{
    // In step 18 the update declaration names f1 as its untyped parameter, which is the third
    // field of Declaration.
    return {ActionKind::NormaliseFirmNames, firms, update};
}

// These name the notNull argument of the ColumnType builders, so each redefined column reads like
// the NULL or NOT NULL of its statement.
constexpr bool kNotNull = true;
constexpr bool kNull = false;

ColumnType varchar(const char* table, const char* column, int length, bool notNull)
{
    // A text column keeps its length in length, while scale and the whole-number range stay zero.
    // For example, varchar("sbroj", "stfirma", 50, kNotNull) renders through typeText as
    // varchar(50) NOT NULL.
    return {table, column, ColumnType::Kind::Text, length, 0, 0, 0, notNull};
}

ColumnType decimal(const char* table, const char* column, int precision, int scale, bool notNull)
{
    // Precision goes into length and scale into scale. So decimal("vgradeni", "cena", 10, 5,
    // kNotNull) allows at most 10 digits, 5 of them after the point, and renders as decimal(10,5)
    // NOT NULL.
    return {table, column, ColumnType::Kind::Decimal, precision, scale, 0, 0, notNull};
}

ColumnType tinyint(const char* table, const char* column, bool notNull)
{
    // The range -128 to 127 is that of a signed one-byte integer. typeText prints tinyint(1)
    // whatever the range holds, so the range is read only through the fields.
    return {table, column, ColumnType::Kind::WholeNumber, 0, 0, -128, 127, notNull};
}

// The step, with the new types of the columns its statement redefines.
Step redefining(Step step, std::vector<ColumnType> columns)
{
    // This replaces the step's redefined list. Every step wrapped this way in the table is
    // unconditional, with one ColumnType per CHANGE COLUMN clause of its statement: two for steps
    // 15, 26 and 32, one for the rest.
    step.redefined = std::move(columns);
    return step;
}

// The table is laid out by hand, one step or statement to a line.
// clang-format off
std::vector<Step> buildStepList()
{
    // Each number is written out and must equal its position, or stepList rejects the table. In a
    // guarded step the first action is the one the step guard covers, and each later action is
    // wrapped in unless(); loops and unconditional steps have none. Probe holders carry only a
    // name. Commands and row checks carry their SQL inline or take it from multigarancijaView,
    // fakturiuslugiView and saldoView.
    return {
        unconditional(1, shared("truncnorma"), R"sql(TRUNCATE Norma)sql"),
        unconditional(2, shared("HR"), R"sql(UPDATE `zemja` SET `pref`='EU' WHERE `zemja`='HR')sql"),
        columnProbe(3, twin("izjava_p"), "profakturi", "izjava", {
            exec(shared("alterprofakturi"), R"sql(ALTER TABLE profakturi ADD COLUMN `izjava` tinyint(1) NOT NULL)sql"),
        }),
        redefining(unconditional(4, shared("alterfakturi"),
            R"sql(ALTER TABLE fakturi CHANGE COLUMN `izjava` `izjava` tinyint(1) NOT NULL DEFAULT '0')sql"), {
            tinyint("fakturi", "izjava", kNotNull)}),
        rowCheck(5, shared("ci1014"), R"sql(SELECT * FROM ci WHERE sifra=1014)sql", {
            exec(shared("ci"), R"sql(INSERT INTO `ci` (`sifra`, `ispostava`) VALUES ('1014', 'ЦИ СКОПЈЕ 4');)sql"),
        }),
        unconditional(6, shared("ci1"), R"sql(DELETE FROM `ci` WHERE sifra=5555)sql"),
        rowCheck(7, shared("zemjaRS"), R"sql(SELECT * FROM zemja WHERE zemja='RS')sql", {
            exec(shared("RS"), R"sql(INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('RS', 'Србија', 'RS');)sql"),
        }),
        rowCheck(8, shared("zemjaME"), R"sql(SELECT * FROM zemja WHERE zemja='ME')sql", {
            exec(shared("ME"), R"sql(INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('ME', 'Црна Гора', 'ME');)sql"),
        }),
        columnProbe(9, twin("ol_u"), "korisnik", "upravitel", {
            exec(shared("alterupravitel"), R"sql(ALTER TABLE korisnik ADD COLUMN `upravitel` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.', ADD COLUMN `upravitell` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.';)sql"),
            unless(column(twin("qryPotpisnik"), "lica", "potpisnik"),
                exec(shared("alterol"), R"sql(ALTER TABLE lica ADD COLUMN `potpisnik` int(1) NOT NULL DEFAULT '0';)sql")),
        }),
        columnProbe(10, twin("zabeleska_nalozi"), "nalozi", "zabeleska", {
            exec(twin("alternalozi"), R"sql(ALTER TABLE nalozi ADD COLUMN `zabeleska` varchar(100) CHARACTER SET 'cp1251' NULL)sql"),
        }),
        columnProbe(11, twin("zabeleska_fakturi"), "fakturi", "zabeleska", {
            exec(twin("alterfakturizab"), R"sql(ALTER TABLE fakturi ADD COLUMN `zabeleska` text CHARACTER SET 'cp1251' NULL)sql"),
        }),
        columnProbe(12, twin("qryNOK"), "kurs", "NOK", {
            exec(twin("AlterNOK"), R"sql(ALTER TABLE `kurs` ADD COLUMN `NOK` decimal(10,4) NOT NULL DEFAULT '0.0000';)sql"),
        }),
        columnProbe(13, twin("qryNormativZbirno"), "korisnik", "normativzbirno", {
            exec(twin("AlterNormativZbirno"), R"sql(ALTER TABLE `korisnik` ADD COLUMN `normativzbirno` int(1) NOT NULL DEFAULT '0';)sql"),
        }),
        columnProbe(14, twin("qryFolder"), "korisnik", "folder", {
            exec(twin("AlterFolder"), R"sql(ALTER TABLE `korisnik` ADD COLUMN `folder` varchar(100) CHARACTER SET 'utf8' NULL DEFAULT 'c:\\tarnel II\\backup\\';)sql"),
        }),
        redefining(unconditional(15, twin("AlterSbroj"),
            R"sql(ALTER TABLE sbroj CHANGE COLUMN `stproforma` `stproforma` varchar(30) NULL, CHANGE COLUMN `stfirma` `stfirma` varchar(50) NOT NULL;)sql"), {
            varchar("sbroj", "stproforma", 30, kNull),
            varchar("sbroj", "stfirma", 50, kNotNull)}),
        columnProbe(16, twin("qryFra"), "fakturi", "certifikat", {
            exec(twin("AlterFra"), R"sql(ALTER TABLE `fakturi` ADD COLUMN `certifikat` varchar(20) CHARACTER SET 'cp1251' NULL)sql"),
        }),
        columnProbe(17, twin("qryKor"), "korisnik", "emb", {
            exec(twin("AlterKor"), R"sql(ALTER TABLE `korisnik` ADD COLUMN `EMB` varchar(10) CHARACTER SET 'utf8' NULL, ADD COLUMN `telefon` varchar(20) CHARACTER SET 'utf8' NULL, ADD COLUMN `email` varchar(50) CHARACTER SET 'utf8' NULL)sql"),
        }),
        loop(18, {shared("qStranski"), R"sql(select distinct stfirma from sbroj)sql"},
            normaliseFirmNames({shared("qFirmi"), R"sql(select * from stfirmi where ime like :i)sql"},
                               {shared("AlterS"), R"sql(update sbroj set stfirma=:firma where stfirma=:f1)sql", "f1"})),
        columnProbe(19, twin("qryProfakturi"), "profakturi", "transport", {
            exec(twin("cmdProfakturi"), R"sql(ALTER TABLE `profakturi` ADD COLUMN `transport` decimal(10,2) NOT NULL DEFAULT '0', ADD COLUMN `relacija` varchar(100) CHARACTER SET 'cp1251' NULL)sql"),
        }),
        columnProbe(20, twin("qryFaktur"), "faktur", "vidkoleti", {
            exec(twin("cmdFaktur"), R"sql(ALTER TABLE `faktur` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql"),
        }),
        columnProbe(21, twin("qryFaktura"), "faktura", "vidkoleti", {
            exec(twin("cmdFaktura"), R"sql(ALTER TABLE `faktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql"),
        }),
        columnProbe(22, twin("qryFakturaS"), "fakturas", "vidkoleti", {
            exec(twin("cmdFakturaS"), R"sql(ALTER TABLE `fakturas` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql"),
        }),
        columnProbe(23, twin("qryProfaktura"), "profaktura", "vidkoleti", {
            exec(twin("cmdProfaktura"), R"sql(ALTER TABLE `profaktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;)sql"),
        }),
        // The guarantees block.
        tableProbe(24, twin("qryGarancii"), "garancii", {
            exec(twin("cmdGarancii"), R"sql(CREATE TABLE `garancii` ( `Id` int(11) NOT NULL auto_increment, `rb` int(11) NULL,  `broj` varchar(30) CHARACTER SET 'cp1251' NULL, `vazido` date NULL, `iznos` int(11) NULL, `procent` int(11) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
            unless(row(twin("qryGaranciiRow"), R"sql(SELECT * FROM garancii LIMIT 1)sql"),
                seedGuarantee({twin("qryKorisnik"), R"sql(select * from korisnik)sql"},
                              {twin("InsertGarancii"), R"sql(select * from garancii)sql"})),
            unless(column(twin("qryGarancijaRb"), "sbroj", "garancijarb"),
                exec(twin("AlterSBrojGarancija"), R"sql(ALTER TABLE `sbroj` ADD COLUMN `garancijarb` int(11) NULL;)sql")),
            // Every document tied to a guarantee (the column is added with
            // NULL on every row). A killed UPDATE on MyISAM keeps the rows it
            // has changed, so until the version is stamped a NULL is a row
            // the update has not reached and the update runs again; once
            // stamped, documents keep what the application gives them.
            unless(untilStamped(row(twin("qrySBrojGarancija"), R"sql(SELECT * FROM sbroj WHERE NOT EXISTS (SELECT * FROM sbroj WHERE garancijarb IS NULL) LIMIT 1)sql")),
                exec(twin("UpdateSBrojGarancija"), R"sql(update sbroj set garancijarb=1)sql")),
            unless(table(twin("qryMultiGarancija"), "multigarancija"),
                exec(twin("CreateMultiGarancija"), multigarancijaView)),
        }),
        // The operations catalogue.
        tableProbe(25, twin("qryOperacii"), "operacii", {
            exec(twin("cmdOperacii"), R"sql(CREATE TABLE `operacii` ( `Id` int(11) NOT NULL auto_increment, `opisEN` varchar(50) NULL, `opisDE` varchar(50) NULL, `em` varchar(3) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
            unless(table(twin("qryOperaciiNalozi"), "operaciinalozi"),
                exec(twin("cmdOperaciiNalozi"), R"sql(CREATE TABLE `operaciinalozi` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `operacija` varchar(50) NULL, `normativ` decimal(10,2) NULL, `em` varchar(3) NULL, `cena` decimal(10,5) NULL, `proizvoditel` varchar(50) CHARACTER SET 'cp1251' NULL, `iznos` decimal(10,2) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql")),
            unless(table(twin("qryNaloziOpis"), "naloziopis"),
                exec(twin("cmdNaloziOpis"), R"sql(CREATE TABLE `naloziopis` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `art` varchar(30) NULL, `style` varchar(20) NULL, `va` varchar(20) NULL, `color` varchar(20) NULL, `decade` varchar(20) NULL, `orderno` varchar(20) NULL, `posno` varchar(20) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql")),
            unless(row(twin("qryOperaciiRow"), R"sql(SELECT * FROM operacii LIMIT 1)sql"),
                exec(twin("InsertOperacii"), R"sql(INSERT INTO `operacii` (`opisEN`, `em`) VALUES  ('Sewing','PCS'), ('Ironing','PCS'), ('100 % test','PCS'), ('Print','PCS'), ('Embroidery','PCS'), ('Allowance handling fabric','PCS'), ('Allowance handling accessories','PCS'), ('Wrap in tissue paper','PCS'), ('Tissue paper','PCS'), ('Polybag','PCS'), ('Commission laying  1 x 0.10','PCS'), ('Commission hanging  1 x 0.15','PCS'), ('Carton box size 2  1 x 0.500','PCS'), ('Carton box size 3  1 x 0.633','PCS'), ('Carton box size 4  1 x 0.930','PCS'), ('Price label 57980 D/H','PCS'), ('Accessories','PCS'), ('Roll. Label','PCS'), ('Label TKG 5 x 0.053','PCS'))sql")),
        }),
        redefining(unconditional(26, shared("cmdKorisnik"),
            R"sql(ALTER TABLE `korisnik` CHANGE COLUMN `brgar` `brgar` varchar(30) CHARACTER SET 'cp1251' NOT NULL, CHANGE COLUMN `odobrenie` `odobrenie` varchar(30) CHARACTER SET 'cp1251' NOT NULL;)sql"), {
            varchar("korisnik", "brgar", 30, kNotNull),
            varchar("korisnik", "odobrenie", 30, kNotNull)}),
        redefining(unconditional(27, twin("MRNFakturi"), R"sql(ALTER TABLE `fakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql"), {
            varchar("fakturi", "rbroj", 30, kNull)}),
        redefining(unconditional(28, twin("MRNProFakturi"), R"sql(ALTER TABLE `profakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql"), {
            varchar("profakturi", "rbroj", 30, kNull)}),
        redefining(unconditional(29, twin("MRNSBroj"), R"sql(ALTER TABLE `sbroj` CHANGE COLUMN `Sbr` `Sbr` varchar(30) NULL;)sql"), {
            varchar("sbroj", "Sbr", 30, kNull)}),
        redefining(unconditional(30, twin("MRNima4"), R"sql(ALTER TABLE `ima4l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql"), {
            varchar("ima4l", "rbroj", 30, kNull)}),
        redefining(unconditional(31, twin("MRNima7"), R"sql(ALTER TABLE `ima7l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;)sql"), {
            varchar("ima7l", "rbroj", 30, kNull)}),
        redefining(unconditional(32, twin("cmdNalozi"),
            R"sql(ALTER TABLE `nalozi` CHANGE COLUMN `stopis` `stopis` varchar(250) NOT NULL, CHANGE COLUMN `idsbroj` `idsbroj` varchar(18) NULL DEFAULT '0')sql"), {
            varchar("nalozi", "stopis", 250, kNotNull),
            varchar("nalozi", "idsbroj", 18, kNull)}),
        redefining(unconditional(33, twin("AlterVgradeni"), R"sql(ALTER TABLE vgradeni CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL)sql"), {
            decimal("vgradeni", "cena", 10, 5, kNotNull)}),
        redefining(unconditional(34, twin("AlterUslugi"), R"sql(ALTER TABLE uslugi CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL)sql"), {
            decimal("uslugi", "cena", 10, 5, kNotNull)}),
        redefining(unconditional(35, twin("ProformaUArtikal"), R"sql(ALTER TABLE `proformau` CHANGE COLUMN `sifra` `sifra` varchar(20) NOT NULL;)sql"), {
            varchar("proformau", "sifra", 20, kNotNull)}),
        tableProbe(36, twin("qryUslugi"), "fakturiuslugi", {
            exec(twin("CreateFakUslugi"), fakturiuslugiView),
        }),
        columnProbe(37, twin("qrySpecDav"), "pecatenje", "specdavacki", {
            exec(twin("AlterSpecDav"), R"sql(ALTER TABLE `pecatenje` ADD COLUMN `specdavacki` int(1) NULL DEFAULT '0')sql"),
        }),
        columnProbe(38, twin("qrySeason"), "naloziopis", "season", {
            exec(twin("AlterSeason"), R"sql(ALTER TABLE `naloziopis` ADD COLUMN `season` varchar(20) CHARACTER SET 'cp1251' NULL AFTER `decade`;)sql"),
        }),
        redefining(unconditional(39, twin("NaloziCena"), R"sql(ALTER TABLE `nalozi` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql"), {
            decimal("nalozi", "cena", 20, 6, kNotNull)}),
        redefining(unconditional(40, twin("FakturaCena"), R"sql(ALTER TABLE `faktura` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql"), {
            decimal("faktura", "cena", 20, 6, kNotNull)}),
        redefining(unconditional(41, twin("FakturCena"), R"sql(ALTER TABLE `faktur` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql"), {
            decimal("faktur", "cena", 20, 6, kNotNull)}),
        redefining(unconditional(42, twin("FakturaSCena"), R"sql(ALTER TABLE `fakturas` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000')sql"), {
            decimal("fakturas", "cena", 20, 6, kNotNull)}),
        redefining(unconditional(43, twin("SBrojVrednost"), R"sql(ALTER TABLE `sbroj` CHANGE COLUMN `vk_vrednost` `vk_vrednost` decimal(20,6) NOT NULL DEFAULT '.000000')sql"), {
            decimal("sbroj", "vk_vrednost", 20, 6, kNotNull)}),
        columnProbe(44, twin("PecatenjeDecimali"), "pecatenje", "decimali", {
            exec(twin("AddDecimali"), R"sql(ALTER TABLE `pecatenje` ADD COLUMN `decimali` int(1) NOT NULL DEFAULT '2', ADD COLUMN `decimaliuvoz` int(1) NOT NULL DEFAULT '2')sql"),
        }),
        tableProbe(45, twin("qryTekstovi"), "tekstovi", {
            exec(twin("CreateTekstovi"), R"sql(CREATE TABLE `tekstovi` ( `Id` int(11) NOT NULL auto_increment, `licezapriem` varchar(100) NULL, `uvoznik_izdal` varchar(50) NULL, `magacin_primil` varchar(50) NULL, `krojnica` varchar(50) NULL, `sivalna` varchar(50) NULL, `zavrsno` varchar(50) NULL, `magacin_izdal` varchar(50) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
        }),
        tableProbe(46, twin("qryProizvodi"), "proizvodi", {
            exec(twin("CreateProizvodi"), R"sql(CREATE TABLE proizvodi ( `Id` int(11) NOT NULL auto_increment, `opis` varchar(100) CHARACTER SET 'cp1251' NULL,  `model` varchar(30), PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql"),
            unless(table(twin("qryProizvodiNorma"), "proizvodinorma"),
                exec(twin("CreateProizvodiNorma"), R"sql(CREATE TABLE proizvodinorma ( `Id` int(11) NOT NULL auto_increment, `IDProizvod` int(11) NOT NULL DEFAULT '0', `sifraartikal` varchar(50) NULL, `opis` varchar(100), `normativ` double NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';)sql")),
            unless(table(twin("qrySaldo"), "saldo"),
                exec(twin("CreateSaldo"), saldoView)),
        }),
        columnProbe(47, twin("qryCertIzjava"), "pecatenje", "certifikatizjava", {
            exec(twin("AlterCertIzjava"), R"sql(ALTER TABLE `pecatenje` ADD COLUMN `certifikatizjava` varchar(50) CHARACTER SET 'cp1251' NULL DEFAULT 'И З Ј А В У В А М';)sql"),
        }),
        columnProbe(48, twin("qryOper"), "operacii", "rb", {
            exec(twin("AlterOper"), R"sql(ALTER TABLE `operacii` ADD COLUMN `rb` int(11) NULL DEFAULT '0' AFTER `Id`)sql"),
            unless(column(twin("qryOperNaloziRb"), "operaciinalozi", "rb"),
                exec(twin("AlterOperNalozi"), R"sql(ALTER TABLE `operaciinalozi` ADD COLUMN `rb` int(11) NULL)sql")),
            unless(column(twin("qryProizvoditeliLica"), "proizvoditeli", "magacin_primil"),
                exec(twin("AlterProizvoditeliLica"), R"sql(ALTER TABLE `proizvoditeli` ADD COLUMN `magacin_primil` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `krojnica` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `sivalna` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `zavrsno` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `magacin_izdal` varchar(50) CHARACTER SET 'cp1251' NULL)sql")),
        }),
    };
}
// clang-format on

QList<int> range(int from, int to)
{
    // Both ends are included, so range(1, 46) holds 46 numbers. When from is greater than to, the
    // list is empty.
    QList<int> out;
    for (int n = from; n <= to; ++n)
        out.append(n);
    return out;
}

} // namespace

const std::vector<Step>& stepList()
{
    // The lambda runs on the first call. If it throws, the static stays uninitialised and the next
    // call builds and checks the table again, so a malformed table fails every call instead of
    // handing out a list.
    static const std::vector<Step> steps = [] {
        std::vector<Step> list = buildStepList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Step& s = list[i];
            // Each step number must equal its one-based position. That is what lets step(n) index
            // the vector at n - 1 and lets the passes list steps by number.
            if (s.number != static_cast<int>(i) + 1)
                throw db::ProgrammingError(QStringLiteral("the step list is out of order"));
            // The step's own guard stands for its first action; every later
            // action of a guarded step needs one of its own.
            const bool guarded = s.kind != StepKind::Unconditional && s.kind != StepKind::Loop;
            // A guard must exist on an action exactly when the step is guarded and the action is
            // not the first. In step 24, action 1 has no guard and actions 2 to 5 each have one. A
            // guard on step 1's only action, or none on step 9's second action, throws with the
            // step number and the one-based action number.
            for (std::size_t a = 0; a < s.actions.size(); ++a)
                if (s.actions[a].guard.exists() != (guarded && a > 0))
                    throw db::ProgrammingError(
                        QStringLiteral("step %1: action %2 is guarded wrongly").arg(s.number).arg(a + 1));
        }
        return list;
    }();
    return steps;
}

QString ColumnType::name() const
{
    // Both names are ASCII literals in the table, read as Latin-1. For example, varchar("sbroj",
    // "Sbr", 30, kNull) gives sbroj.Sbr.
    return QStringLiteral("%1.%2").arg(QString::fromLatin1(table), QString::fromLatin1(column));
}

QString ColumnType::typeText() const
{
    QString type;
    // The type depends on the kind alone: decimals print length as precision followed by scale,
    // and a whole number always prints tinyint(1).
    switch (kind) {
    case Kind::Text:
        type = QStringLiteral("varchar(%1)").arg(length);
        break;
    case Kind::Decimal:
        type = QStringLiteral("decimal(%1,%2)").arg(length).arg(scale);
        break;
    case Kind::WholeNumber:
        type = QStringLiteral("tinyint(1)");
        break;
    }
    // Nullability is always appended. A decimal of 20 and 6 with notNull gives decimal(20,6) NOT
    // NULL, and a varchar of 30 without it gives varchar(30) NULL.
    return type + (notNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
}

const Step& step(int number)
{
    // Numbering starts at 1, so step 1 is index 0 and step 48 is index 47. at() throws
    // std::out_of_range for any number past the table, and for 0 or a negative number, which the
    // cast turns into a huge index.
    return stepList().at(static_cast<std::size_t>(number - 1));
}

const Pass& mainPass()
{
    // A function-local static is built once. It runs every step from 1 to 48 in turn against the
    // main database.
    static const Pass pass{QStringLiteral("main"), db::kMainDatabase, range(1, 48)};
    return pass;
}

const Pass& secondPass()
{
    // range(1, 46) plus {48, 47} gives 48 entries, each step once, with 48 before 47. The steps
    // are the same objects mainPass uses; only the database differs, and with it the twin names
    // and probe texts.
    static const Pass pass{QStringLiteral("second"), db::kSecondDatabase, range(1, 46) + QList<int>{48, 47}};
    return pass;
}

QString holderName(const HolderName& holder, const Pass& pass)
{
    const QString name = QString::fromLatin1(holder.name);
    // A shared holder keeps its name in both passes. A twin gets the pass database's twinSuffix
    // appended, so twin("qryNOK") yields qryNOK followed by whatever suffix that database
    // declares.
    return holder.twin ? name + pass.database.twinSuffix : name;
}

namespace {

QString checkText(StepKind kind, const Declaration& holder, const char* table, const char* column, const Pass& pass)
{
    // Probes get their query built here for the pass's database, so one table entry asks about the
    // right schema in each pass. Row checks and the loop send their fixed text, decoded as UTF-8.
    // An unconditional step has no query.
    switch (kind) {
    case StepKind::Unconditional:
        return {};
    case StepKind::ColumnProbe:
        return db::columnProbe(pass.database.name, QString::fromLatin1(table), QString::fromLatin1(column));
    case StepKind::TableProbe:
        return db::tableProbe(pass.database.name, QString::fromLatin1(table));
    case StepKind::RowCheck:
    case StepKind::Loop:
        return QString::fromUtf8(holder.text);
    }
    // This is reached only for a value outside the enumerators, and it then gives the same empty
    // text as no guard.
    return {};
}

} // namespace

QString guardText(const Step& step, const Pass& pass)
{
    // For a loop this returns the source query it iterates over, because loop() stores that query
    // as the step's guard declaration.
    return checkText(step.kind, step.guard, step.table, step.column, pass);
}

QString guardText(const Check& check, const Pass& pass)
{
    // A Check made by none of column, table or row has kind Unconditional and gives empty text.
    // The untilStamped flag plays no part in the text.
    return checkText(check.kind, check.holder, check.table, check.column, pass);
}

} // namespace upgrade
