-- The statements of the upgrade and their holders, typed in again apart
-- from the program's own step list so that a slip in either shows. The
-- schema-upgrade test reads this file; its lines:
--   -- take lock      the statement that takes the maintenance lock before a run
--   -- release lock   the statement that releases it after the run
--   -- preflight A    a read of the server's settings or the account's rights
--                    after the lock, before the first change; holder A
--   -- version table A  the probe for test.ver that a run reads right after
--                    taking the lock, before its first change; holder A
--   -- step N         a step; it runs every time unless a guard or a loop follows
--   -- guard A B      the step's guard: the step acts when it finds no row;
--                    holder A in the main pass, B in the second
--   -- loop A         the step loops over the rows of A
--   -- action A B     one of the step's statements, holders A and B
--   -- unless A B     the guard of the action that follows, asked when the
--                    step's guard finds the step begun: the action runs when
--                    it finds no row
--   -- until stamped A B  like unless, but asked only while test.ver does not
--                    hold the upgrade's version; once it does, the action
--                    never runs and nothing is asked
--   -- per row A      a statement of the loop, sent for each row, holder A
--   -- generated      a statement the data layer builds: a regular expression
-- Each is followed by its statement text, which runs until the next such line
-- or an empty line; where it takes several lines they join with one space.
-- Probes name baza; the second pass's name baza1 instead.

-- take lock
SELECT GET_LOCK('tarnel_maintenance', 0) AS taken, IS_USED_LOCK('tarnel_maintenance') AS holder

-- preflight qryTableNameCase
SELECT @@lower_case_table_names

-- preflight qryPrivileges
SELECT w.db, w.privilege, CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AS grantee FROM (SELECT 'baza' AS db, 'SELECT' AS privilege
UNION ALL SELECT 'baza' AS db, 'INSERT' AS privilege
UNION ALL SELECT 'baza' AS db, 'UPDATE' AS privilege
UNION ALL SELECT 'baza' AS db, 'DELETE' AS privilege
UNION ALL SELECT 'baza' AS db, 'CREATE' AS privilege
UNION ALL SELECT 'baza' AS db, 'DROP' AS privilege
UNION ALL SELECT 'baza' AS db, 'ALTER' AS privilege
UNION ALL SELECT 'baza' AS db, 'CREATE VIEW' AS privilege
UNION ALL SELECT 'baza1' AS db, 'SELECT' AS privilege
UNION ALL SELECT 'baza1' AS db, 'INSERT' AS privilege
UNION ALL SELECT 'baza1' AS db, 'UPDATE' AS privilege
UNION ALL SELECT 'baza1' AS db, 'DELETE' AS privilege
UNION ALL SELECT 'baza1' AS db, 'CREATE' AS privilege
UNION ALL SELECT 'baza1' AS db, 'DROP' AS privilege
UNION ALL SELECT 'baza1' AS db, 'ALTER' AS privilege
UNION ALL SELECT 'baza1' AS db, 'CREATE VIEW' AS privilege
UNION ALL SELECT 'test' AS db, 'SELECT' AS privilege
UNION ALL SELECT 'test' AS db, 'INSERT' AS privilege
UNION ALL SELECT 'test' AS db, 'UPDATE' AS privilege) w
WHERE w.db IN (SELECT schema_name FROM information_schema.schemata)
AND NOT EXISTS (SELECT * FROM information_schema.user_privileges u WHERE u.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND u.privilege_type = w.privilege)
AND NOT EXISTS (SELECT * FROM information_schema.schema_privileges s WHERE s.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND w.db LIKE s.table_schema AND s.privilege_type = w.privilege)
AND NOT EXISTS (SELECT * FROM information_schema.table_privileges t WHERE t.grantee = CONCAT('''', SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''') AND t.table_schema = w.db AND t.privilege_type = w.privilege)
ORDER BY w.db, w.privilege

-- version table qryVerTable
SELECT * FROM information_schema.columns WHERE table_schema='test' AND table_name='ver' AND column_name='ver'

-- step 1
-- action truncnorma truncnorma
TRUNCATE Norma

-- step 2
-- action HR HR
UPDATE `zemja` SET `pref`='EU' WHERE `zemja`='HR'

-- step 3
-- guard izjava_p izjava_p1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profakturi' AND column_name='izjava'
-- action alterprofakturi alterprofakturi
ALTER TABLE profakturi ADD COLUMN `izjava` tinyint(1) NOT NULL

-- step 4
-- action alterfakturi alterfakturi
ALTER TABLE fakturi CHANGE COLUMN `izjava` `izjava` tinyint(1) NOT NULL DEFAULT '0'

-- step 5
-- guard ci1014 ci1014
SELECT * FROM ci WHERE sifra=1014
-- action ci ci
INSERT INTO `ci` (`sifra`, `ispostava`) VALUES ('1014', 'ЦИ СКОПЈЕ 4');

-- step 6
-- action ci1 ci1
DELETE FROM `ci` WHERE sifra=5555

-- step 7
-- guard zemjaRS zemjaRS
SELECT * FROM zemja WHERE zemja='RS'
-- action RS RS
INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('RS', 'Србија', 'RS');

-- step 8
-- guard zemjaME zemjaME
SELECT * FROM zemja WHERE zemja='ME'
-- action ME ME
INSERT INTO `zemja` (`zemja`, `Drzava`, `pref`) VALUES ('ME', 'Црна Гора', 'ME');

-- step 9
-- guard ol_u ol_u1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='upravitel'
-- action alterupravitel alterupravitel
ALTER TABLE korisnik ADD COLUMN `upravitel` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.', ADD COLUMN
`upravitell` varchar(50) CHARACTER SET 'cp1251' NOT NULL DEFAULT '.';
-- unless qryPotpisnik qryPotpisnik1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='lica' AND column_name='potpisnik'
-- action alterol alterol
ALTER TABLE lica ADD COLUMN `potpisnik` int(1) NOT NULL DEFAULT '0';

-- step 10
-- guard zabeleska_nalozi zabeleska_nalozi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='nalozi' AND column_name='zabeleska'
-- action alternalozi alternalozi1
ALTER TABLE nalozi ADD COLUMN `zabeleska` varchar(100) CHARACTER SET 'cp1251' NULL

-- step 11
-- guard zabeleska_fakturi zabeleska_fakturi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturi' AND column_name='zabeleska'
-- action alterfakturizab alterfakturizab1
ALTER TABLE fakturi ADD COLUMN `zabeleska` text CHARACTER SET 'cp1251' NULL

-- step 12
-- guard qryNOK qryNOK1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='kurs' AND column_name='NOK'
-- action AlterNOK AlterNOK1
ALTER TABLE `kurs` ADD COLUMN `NOK` decimal(10,4) NOT NULL DEFAULT '0.0000';

-- step 13
-- guard qryNormativZbirno qryNormativZbirno1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND
column_name='normativzbirno'
-- action AlterNormativZbirno AlterNormativZbirno1
ALTER TABLE `korisnik` ADD COLUMN `normativzbirno` int(1) NOT NULL DEFAULT '0';

-- step 14
-- guard qryFolder qryFolder1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='folder'
-- action AlterFolder AlterFolder1
ALTER TABLE `korisnik` ADD COLUMN `folder` varchar(100) CHARACTER SET 'utf8' NULL DEFAULT 'c:\\tarnel II\\backup\\';

-- step 15
-- action AlterSbroj AlterSbroj1
ALTER TABLE sbroj CHANGE COLUMN `stproforma` `stproforma` varchar(30) NULL, CHANGE COLUMN `stfirma` `stfirma`
varchar(50) NOT NULL;

-- step 16
-- guard qryFra qryFra1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturi' AND column_name='certifikat'
-- action AlterFra AlterFra1
ALTER TABLE `fakturi` ADD COLUMN `certifikat` varchar(20) CHARACTER SET 'cp1251' NULL

-- step 17
-- guard qryKor qryKor1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='korisnik' AND column_name='emb'
-- action AlterKor AlterKor1
ALTER TABLE `korisnik` ADD COLUMN `EMB` varchar(10) CHARACTER SET 'utf8' NULL, ADD COLUMN `telefon` varchar(20)
CHARACTER SET 'utf8' NULL, ADD COLUMN `email` varchar(50) CHARACTER SET 'utf8' NULL

-- step 18
-- loop qStranski
select distinct stfirma from sbroj
-- per row qFirmi
select * from stfirmi where ime like :i
-- per row AlterS
update sbroj set stfirma=:firma where stfirma=:f1

-- step 19
-- guard qryProfakturi qryProfakturi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profakturi' AND
column_name='transport'
-- action cmdProfakturi cmdProfakturi1
ALTER TABLE `profakturi` ADD COLUMN `transport` decimal(10,2) NOT NULL DEFAULT '0', ADD COLUMN `relacija` varchar(100)
CHARACTER SET 'cp1251' NULL

-- step 20
-- guard qryFaktur qryFaktur1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='faktur' AND column_name='vidkoleti'
-- action cmdFaktur cmdFaktur1
ALTER TABLE `faktur` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;

-- step 21
-- guard qryFaktura qryFaktura1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='faktura' AND column_name='vidkoleti'
-- action cmdFaktura cmdFaktura1
ALTER TABLE `faktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;

-- step 22
-- guard qryFakturaS qryFakturaS1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturas' AND column_name='vidkoleti'
-- action cmdFakturaS cmdFakturaS1
ALTER TABLE `fakturas` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;

-- step 23
-- guard qryProfaktura qryProfaktura1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='profaktura' AND
column_name='vidkoleti'
-- action cmdProfaktura cmdProfaktura1
ALTER TABLE `profaktura` ADD COLUMN `vidkoleti` varchar(2) CHARACTER SET 'cp1251' NULL AFTER `koleti`;

-- step 24
-- guard qryGarancii qryGarancii1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='garancii'
-- action cmdGarancii cmdGarancii1
CREATE TABLE `garancii` ( `Id` int(11) NOT NULL auto_increment, `rb` int(11) NULL,  `broj` varchar(30) CHARACTER SET
'cp1251' NULL, `vazido` date NULL, `iznos` int(11) NULL, `procent` int(11) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM
CHARACTER SET='cp1251';
-- unless qryGaranciiRow qryGaranciiRow1
SELECT * FROM garancii LIMIT 1
-- action qryKorisnik qryKorisnik1
select * from korisnik
-- action InsertGarancii InsertGarancii1
select * from garancii
-- generated
^INSERT INTO `garancii` \(
-- unless qryGarancijaRb qryGarancijaRb1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='sbroj' AND column_name='garancijarb'
-- action AlterSBrojGarancija AlterSBrojGarancija1
ALTER TABLE `sbroj` ADD COLUMN `garancijarb` int(11) NULL;
-- until stamped qrySBrojGarancija qrySBrojGarancija1
SELECT * FROM sbroj WHERE NOT EXISTS (SELECT * FROM sbroj WHERE garancijarb IS NULL) LIMIT 1
-- action UpdateSBrojGarancija UpdateSBrojGarancija1
update sbroj set garancijarb=1
-- unless qryMultiGarancija qryMultiGarancija1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='multigarancija'
-- action CreateMultiGarancija CreateMultiGarancija1
CREATE ALGORITHM=UNDEFINED VIEW `multigarancija` AS  select sbroj.id as sbrojid, 'faktura' as dokument,
specifikacija.idf as dokumentid, fakturi.ci AS ci, fakturi.rdatum as datum, fakturi.zdatum as zdatum, fakturi.rbroj as
srbroj, fakturi.zbroj as zbroj, fakturi.tip as tip, 0 as g30vk, 0 as g30, (select f.g20 from fakturi as f where
f.id=specifikacija.idf) as g20vk,
round(sum(round(((specifikacija.zakolicina)*specifikacija.normativ)/proformau.kolicina*carina,16)),0) as g20,
garancijarb from specifikacija inner join proformau on specifikacija.idp=proformau.id inner join  sbroj on
proformau.sbrojid=sbroj.id inner join fakturi on specifikacija.idf=fakturi.id group by specifikacija.idf, sbroj.id,
garancijarb  union all select sbroj.id as sbrojid, 'sporedni' as dokument, spored.id as dokumentid, spored.ci AS ci,
spored.datum as datum, null as zdatum, spored.rbroj as srbroj, null as zbroj, null as tip, 0 as g30vk, 0 as g30, (select
spored.g20 from spored as s where s.id=spored.id) as g20vk,
round(sum(round(sporedni.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from sporedni inner join spored
on spored.id=sporedni.broj inner join proformau on sporedni.idp=proformau.id inner join sbroj on
proformau.sbrojid=sbroj.id group by spored.id, sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'profaktura'
as dokument, profakturi.id as dokumentid, profakturi.ci AS ci, profakturi.datumr as datum, profakturi.zdatum as zdatum,
profakturi.rbroj as srbroj, profakturi.zbroj as zbroj, profakturi.tip as tip, 0 as g30vk, 0 as g30, (select p.g20 from
profakturi as p where p.id=profakturi.id) as g20vk,
round(sum(round(profaktura.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from profakturi inner join
profaktura on profakturi.id=profaktura.broj inner join proformau on profaktura.idp=proformau.id inner join sbroj on
proformau.sbrojid=sbroj.id group by profakturi.id, sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'ima4'
as dokument, ima4l.id as dokumentid, ima4l.ci AS ci, ima4l.datumr as datum, ima4l.zdatum as zdatum, ima4l.rbroj as
srbroj, ima4l.zbroj as zbroj, ima4l.tip as tip, 0 as g30vk, 0 as g30, (select i.g20 from ima4l as i where i.id=ima4l.id)
as g20vk, round(sum(round(ima4s.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from ima4l inner join
ima4s on ima4l.id=ima4s.broj inner join proformau on ima4s.idp=proformau.id inner join sbroj on
proformau.sbrojid=sbroj.id group by ima4l.id, sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'ima7' as
dokument, ima7l.id as dokumentid, ima7l.ci AS ci, ima7l.datumr as datum, ima7l.zdatum as zdatum, ima7l.rbroj as srbroj,
ima7l.zbroj as zbroj, ima7l.tip as tip, 0 as g30vk, 0 as g30, (select i.g20 from ima7l as i where i.id=ima7l.id) as
g20vk, round(sum(round(ima7s.kolicina/proformau.kolicina*carina,16)),0) as g20, garancijarb from ima7l inner join ima7s
on ima7l.id=ima7s.broj inner join proformau on ima7s.idp=proformau.id inner join sbroj on proformau.sbrojid=sbroj.id
group by ima7l.id, sbroj.id, garancijarb  union all select sbroj.id as sbrojid, 'uvoz' as dokument, sbroj.id as
dokumentid, sbroj.ci AS ci, sbroj.data as datum, sbroj.zdatum as zdatum, sbroj.sbr as srbroj, sbroj.zbroj, sbroj.tip as
tip, sbroj.g30 as g30vk, (select sum(carina) from proformau where proformau.sbrojid=sbroj.id) as g30, 0 as g20vk, 0 as
g20, garancijarb from sbroj group by sbroj.id, garancijarb

-- step 25
-- guard qryOperacii qryOperacii1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operacii'
-- action cmdOperacii cmdOperacii1
CREATE TABLE `operacii` ( `Id` int(11) NOT NULL auto_increment, `opisEN` varchar(50) NULL, `opisDE` varchar(50) NULL,
`em` varchar(3) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';
-- unless qryOperaciiNalozi qryOperaciiNalozi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operaciinalozi'
-- action cmdOperaciiNalozi cmdOperaciiNalozi1
CREATE TABLE `operaciinalozi` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `operacija` varchar(50) NULL,
`normativ` decimal(10,2) NULL, `em` varchar(3) NULL, `cena` decimal(10,5) NULL, `proizvoditel` varchar(50) CHARACTER SET
'cp1251' NULL, `iznos` decimal(10,2) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';
-- unless qryNaloziOpis qryNaloziOpis1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='naloziopis'
-- action cmdNaloziOpis cmdNaloziOpis1
CREATE TABLE `naloziopis` ( `Id` int(11) NOT NULL auto_increment, `idnm` int(11) NULL, `art` varchar(30) NULL, `style`
varchar(20) NULL, `va` varchar(20) NULL, `color` varchar(20) NULL, `decade` varchar(20) NULL, `orderno` varchar(20)
NULL, `posno` varchar(20) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';
-- unless qryOperaciiRow qryOperaciiRow1
SELECT * FROM operacii LIMIT 1
-- action InsertOperacii InsertOperacii1
INSERT INTO `operacii` (`opisEN`, `em`) VALUES  ('Sewing','PCS'), ('Ironing','PCS'), ('100 % test','PCS'),
('Print','PCS'), ('Embroidery','PCS'), ('Allowance handling fabric','PCS'), ('Allowance handling accessories','PCS'),
('Wrap in tissue paper','PCS'), ('Tissue paper','PCS'), ('Polybag','PCS'), ('Commission laying  1 x 0.10','PCS'),
('Commission hanging  1 x 0.15','PCS'), ('Carton box size 2  1 x 0.500','PCS'), ('Carton box size 3  1 x 0.633','PCS'),
('Carton box size 4  1 x 0.930','PCS'), ('Price label 57980 D/H','PCS'), ('Accessories','PCS'), ('Roll. Label','PCS'),
('Label TKG 5 x 0.053','PCS')

-- step 26
-- action cmdKorisnik cmdKorisnik
ALTER TABLE `korisnik` CHANGE COLUMN `brgar` `brgar` varchar(30) CHARACTER SET 'cp1251' NOT NULL, CHANGE COLUMN
`odobrenie` `odobrenie` varchar(30) CHARACTER SET 'cp1251' NOT NULL;

-- step 27
-- action MRNFakturi MRNFakturi1
ALTER TABLE `fakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;

-- step 28
-- action MRNProFakturi MRNProFakturi1
ALTER TABLE `profakturi` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;

-- step 29
-- action MRNSBroj MRNSBroj1
ALTER TABLE `sbroj` CHANGE COLUMN `Sbr` `Sbr` varchar(30) NULL;

-- step 30
-- action MRNima4 MRNima41
ALTER TABLE `ima4l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;

-- step 31
-- action MRNima7 MRNima71
ALTER TABLE `ima7l` CHANGE COLUMN `rbroj` `rbroj` varchar(30) NULL;

-- step 32
-- action cmdNalozi cmdNalozi1
ALTER TABLE `nalozi` CHANGE COLUMN `stopis` `stopis` varchar(250) NOT NULL, CHANGE COLUMN `idsbroj` `idsbroj`
varchar(18) NULL DEFAULT '0'

-- step 33
-- action AlterVgradeni AlterVgradeni1
ALTER TABLE vgradeni CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL

-- step 34
-- action AlterUslugi AlterUslugi1
ALTER TABLE uslugi CHANGE COLUMN `cena` `cena` decimal(10,5) NOT NULL

-- step 35
-- action ProformaUArtikal ProformaUArtikal1
ALTER TABLE `proformau` CHANGE COLUMN `sifra` `sifra` varchar(20) NOT NULL;

-- step 36
-- guard qryUslugi qryUslugi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='fakturiuslugi'
-- action CreateFakUslugi CreateFakUslugi1
CREATE ALGORITHM=TEMPTABLE VIEW fakturiuslugi AS   select fakturi.br AS br, sum(faktura.kolicina) AS kolicina,
sum(faktura.vrednost) AS vrednost, proizvoditeli.ime AS firma,  proizvoditeli.Id AS id, 0 AS uslugi, fakturi.rdatum AS
datum  from fakturi join faktura  on fakturi.Id=faktura.broj  join nalozi  on faktura.idnm=nalozi.Id  join
proizvoditeli  on proizvoditeli.Id=nalozi.proizvoditeliid group by proizvoditeli.Id, fakturi.br, fakturi.rdatum  union
all  select fakturi.br AS br, 0 AS kolicina, 0 AS vrednost, proizvoditeli.ime AS firma,  proizvoditeli.Id AS id,
sum(uslugi.vrednost) AS uslugi, fakturi.rdatum AS datum  from fakturi  left join uslugi  on fakturi.Id=uslugi.fakturiid
left join proizvoditeli  on proizvoditeli.Id=uslugi.proizvoditeliid group by proizvoditeli.Id, fakturi.br,
fakturi.rdatum  order by br

-- step 37
-- guard qrySpecDav qrySpecDav1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND
column_name='specdavacki'
-- action AlterSpecDav AlterSpecDav1
ALTER TABLE `pecatenje` ADD COLUMN `specdavacki` int(1) NULL DEFAULT '0'

-- step 38
-- guard qrySeason qrySeason1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='naloziopis' AND column_name='season'
-- action AlterSeason AlterSeason1
ALTER TABLE `naloziopis` ADD COLUMN `season` varchar(20) CHARACTER SET 'cp1251' NULL AFTER `decade`;

-- step 39
-- action NaloziCena NaloziCena1
ALTER TABLE `nalozi` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000'

-- step 40
-- action FakturaCena FakturaCena1
ALTER TABLE `faktura` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000'

-- step 41
-- action FakturCena FakturCena1
ALTER TABLE `faktur` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000'

-- step 42
-- action FakturaSCena FakturaSCena1
ALTER TABLE `fakturas` CHANGE COLUMN `cena` `cena` decimal(20,6) NOT NULL DEFAULT '.000000'

-- step 43
-- action SBrojVrednost SBrojVrednost1
ALTER TABLE `sbroj` CHANGE COLUMN `vk_vrednost` `vk_vrednost` decimal(20,6) NOT NULL DEFAULT '.000000'

-- step 44
-- guard PecatenjeDecimali PecatenjeDecimali1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND column_name='decimali'
-- action AddDecimali AddDecimali1
ALTER TABLE `pecatenje` ADD COLUMN `decimali` int(1) NOT NULL DEFAULT '2', ADD COLUMN `decimaliuvoz` int(1) NOT NULL
DEFAULT '2'

-- step 45
-- guard qryTekstovi qryTekstovi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='tekstovi'
-- action CreateTekstovi CreateTekstovi1
CREATE TABLE `tekstovi` ( `Id` int(11) NOT NULL auto_increment, `licezapriem` varchar(100) NULL, `uvoznik_izdal`
varchar(50) NULL, `magacin_primil` varchar(50) NULL, `krojnica` varchar(50) NULL, `sivalna` varchar(50) NULL, `zavrsno`
varchar(50) NULL, `magacin_izdal` varchar(50) NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';

-- step 46
-- guard qryProizvodi qryProizvodi1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvodi'
-- action CreateProizvodi CreateProizvodi1
CREATE TABLE proizvodi ( `Id` int(11) NOT NULL auto_increment, `opis` varchar(100) CHARACTER SET 'cp1251' NULL,  `model`
varchar(30), PRIMARY KEY (`Id`) ) ENGINE=MyISAM CHARACTER SET='cp1251';
-- unless qryProizvodiNorma qryProizvodiNorma1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvodinorma'
-- action CreateProizvodiNorma CreateProizvodiNorma1
CREATE TABLE proizvodinorma ( `Id` int(11) NOT NULL auto_increment, `IDProizvod` int(11) NOT NULL DEFAULT '0',
`sifraartikal` varchar(50) NULL, `opis` varchar(100), `normativ` double NULL, PRIMARY KEY (`Id`) ) ENGINE=MyISAM
CHARACTER SET='cp1251';
-- unless qrySaldo qrySaldo1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='saldo'
-- action CreateSaldo CreateSaldo1
CREATE ALGORITHM=UNDEFINED VIEW `saldo` AS  SELECT CASE WHEN SUBSTRING(SBroj.sbr,3,2)='MK' THEN CONCAT(Sbroj.sbr) ELSE
CONCAT(Sbroj.sbr,'/',Sbroj.ci,'/',YEAR(data)) END AS sbroj,  proformau.sbrojid, proformau.id, proformau.tarifa,
proformau.tarifaid, proformau.kolicina/proformau.tkolicina as koef, proizvoditeliid,  ROUND(proformau.kolicina,2) AS
zadolzeno,ROUND(proformau.tkolicina,2) AS zadolzenot, ROUND((SELECT IFNULL(SUM(normativ.zakolicina *
normativ.normativ),0) FROM normativ WHERE normativ.idp=proformau.id)+ (SELECT IFNULL(SUM(sp_kolicina),0) FROM normativ
WHERE normativ.idp=proformau.id)+ (SELECT IFNULL(SUM(Sporedni.kolicina),0) FROM Sporedni WHERE Sporedni.idp=proformau.id
AND Sporedni.idnm=0)+ (SELECT IFNULL(SUM(profaktura.kolicina),0) FROM profaktura WHERE profaktura.idp=proformau.id)+
(SELECT IFNULL(SUM(ima4s.kolicina),0) FROM ima4s WHERE ima4s.idp=proformau.id) + (SELECT IFNULL(SUM(ima7s.kolicina),0)
FROM ima7s WHERE ima7s.idp=proformau.id),2) AS razdolzeno,  ROUND(proformau.kolicina- (SELECT
IFNULL(SUM(normativ.zakolicina * normativ.normativ),0) FROM normativ WHERE normativ.idp=proformau.id)- (SELECT
IFNULL(SUM(sp_kolicina),0) FROM normativ WHERE normativ.idp=proformau.id)- (SELECT IFNULL(SUM(Sporedni.kolicina),0) FROM
Sporedni WHERE Sporedni.idp=proformau.id AND Sporedni.idnm=0)- (SELECT IFNULL(SUM(profaktura.kolicina),0) FROM
profaktura WHERE profaktura.idp=proformau.id)- (SELECT IFNULL(SUM(ima4s.kolicina),0) FROM ima4s WHERE
ima4s.idp=proformau.id)- (SELECT IFNULL(SUM(ima7s.kolicina),0) FROM ima7s WHERE ima7s.idp=proformau.id),2) as
ostatok,  ROUND(proformau.tkolicina- (SELECT IFNULL(SUM(normativ.zakolicina * normativ.normativ/koef),0) FROM normativ
WHERE normativ.idp=proformau.id)- (SELECT IFNULL(SUM(sp_kolicina/koef),0) FROM normativ WHERE
normativ.idp=proformau.id)- (SELECT IFNULL(SUM(Sporedni.kolicina/koef),0) FROM Sporedni WHERE Sporedni.idp=proformau.id
AND Sporedni.idnm=0)- (SELECT IFNULL(SUM(profaktura.kolicina/koef),0) FROM profaktura WHERE
profaktura.idp=proformau.id)- (SELECT IFNULL(SUM(ima4s.kolicina/koef),0) FROM ima4s WHERE ima4s.idp=proformau.id)-
(SELECT IFNULL(SUM(ima7s.kolicina/koef),0) FROM ima7s WHERE ima7s.idp=proformau.id),2) as ostatokt,  proformau.zemja,
proformau.em, proformau.tem,  proformau.preferencijal, proformau.opis,  proformau.sifra  from proformau INNER JOIN SBroj
ON ProformaU.sbrojid=SBroj.id GROUP BY proformau.id

-- step 47
-- guard qryCertIzjava qryCertIzjava1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='pecatenje' AND
column_name='certifikatizjava'
-- action AlterCertIzjava AlterCertIzjava1
ALTER TABLE `pecatenje` ADD COLUMN `certifikatizjava` varchar(50) CHARACTER SET 'cp1251' NULL DEFAULT 'И З Ј А В У В А
М';

-- step 48
-- guard qryOper qryOper1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operacii' AND column_name='rb'
-- action AlterOper AlterOper1
ALTER TABLE `operacii` ADD COLUMN `rb` int(11) NULL DEFAULT '0' AFTER `Id`
-- unless qryOperNaloziRb qryOperNaloziRb1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='operaciinalozi' AND column_name='rb'
-- action AlterOperNalozi AlterOperNalozi1
ALTER TABLE `operaciinalozi` ADD COLUMN `rb` int(11) NULL
-- unless qryProizvoditeliLica qryProizvoditeliLica1
SELECT * FROM information_schema.columns WHERE table_schema='baza' AND table_name='proizvoditeli' AND
column_name='magacin_primil'
-- action AlterProizvoditeliLica AlterProizvoditeliLica1
ALTER TABLE `proizvoditeli` ADD COLUMN `magacin_primil` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `krojnica`
varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `sivalna` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN
`zavrsno` varchar(50) CHARACTER SET 'cp1251' NULL, ADD COLUMN `magacin_izdal` varchar(50) CHARACTER SET 'cp1251' NULL

-- release lock
SELECT RELEASE_LOCK('tarnel_maintenance')
