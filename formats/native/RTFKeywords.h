/*
 * Ties each control word to one small integer that serves as its place in RtfKeywords, as an
 * enumerator for switch statements and as an entry in the two index lists. The lexer builds its
 * lookup from the order of the array and returns such an index, or -1 for an unknown word; the
 * reader compares the result with the enumerators. Array, enum and count must therefore change
 * together. A word inserted in the middle shifts the index of each later word, and the values
 * stored in RtfDestinationWords and RtfListLevelWords have to follow.
 */
#pragma once
// The RTF vocabulary: every control word the program reads or writes, by its
// keyword index (its position in the sorted table).
#include <cstdint>

// Bound of RtfKeywords and of the lexer's per-keyword arrays. The enum below has 83 rows of six
// names, and 83 * 6 = 498.
constexpr int32_t RtfKeywordCount = 498;

// The words, lower case, without backslash, sorted in ascending byte order.
extern const char* const RtfKeywords[RtfKeywordCount];

// Only the first name has an explicit value; each later one is its predecessor plus one, so
// position alone ties a name to its word. Row and column give the index: kw_fi is second in the
// 26th row, so 25 * 6 + 1 = 151. Put a new word at its place in byte order, because the lexer
// searches words with the same first two letters as one unbroken range.
enum TRtfKeyword : int32_t {
    kw_aenddoc = 0, kw_aendnotes, kw_aftncn, kw_aftnnalc, kw_aftnnar, kw_aftnnauc,
    kw_aftnnchi, kw_aftnnrlc, kw_aftnnruc, kw_aftnrestart, kw_aftnrstcont, kw_aftnsep,
    kw_aftnsepc, kw_aftnstart, kw_alntblind, kw_alt, kw_annotation, kw_ansicpg,
    kw_atnauthor, kw_atnicn, kw_atnid, kw_atnref, kw_atntime, kw_atrfend,
    // kw_bin (29) matters even where content is skipped: its parameter counts raw bytes that
    // follow, and a brace among them neither opens nor closes a group.
    kw_atrfstart, kw_author, kw_autosavedorigfmt, kw_autosavedorigname, kw_b, kw_bin,
    kw_bkmkend, kw_bkmkstart, kw_blue, kw_brdrb, kw_brdrbtw, kw_brdrcf,
    kw_brdrdash, kw_brdrdashd, kw_brdrdashdd, kw_brdrdashdotstr, kw_brdrdashsm, kw_brdrdb,
    kw_brdrdot, kw_brdremboss, kw_brdrengrave, kw_brdrhair, kw_brdrinset, kw_brdrl,
    kw_brdrnone, kw_brdroutset, kw_brdrr, kw_brdrs, kw_brdrt, kw_brdrth,
    kw_brdrthtnlg, kw_brdrthtnmg, kw_brdrthtnsg, kw_brdrtnthlg, kw_brdrtnthmg, kw_brdrtnthsg,
    kw_brdrtnthtnlg, kw_brdrtnthtnmg, kw_brdrtnthtnsg, kw_brdrtriple, kw_brdrw, kw_brdrwavy,
    kw_brdrwavydb, kw_brsp, kw_bullet, kw_buptim, kw_bxe, kw_caps,
    kw_category, kw_cbpat, kw_cell, kw_cellx, kw_cf, kw_cfpat,
    kw_charscalex, kw_chcbpat, kw_chcfpat, kw_chftn, kw_chftnsep, kw_chftnsepc,
    kw_chshdng, kw_clbrdrb, kw_clbrdrl, kw_clbrdrr, kw_clbrdrt, kw_clcbpat,
    kw_clcfpat, kw_clippybank, kw_clpadb, kw_clpadfb, kw_clpadfl, kw_clpadfr,
    kw_clpadft, kw_clpadl, kw_clpadr, kw_clpadt, kw_clrltvwdth, kw_clshdng,
    kw_clvertalb, kw_clvertalc, kw_clvertalt, kw_clvmgf, kw_clvmrg, kw_collapsedh,
    kw_colno, kw_colortbl, kw_cols, kw_colsr, kw_colsx, kw_column,
    kw_colw, kw_comment, kw_company, kw_contextualspace, kw_cpg, kw_creatim,
    kw_cs, kw_ctrl, kw_datafield, kw_deflang, kw_deflangcoding, kw_deftab,
    kw_deleted, kw_dn, kw_do, kw_doccomm, kw_dptxbxtext, kw_dropcapli,
    kw_dropcapt, kw_ds, kw_dskcharnr, kw_dskparnr, kw_dxfrtext, kw_dy,
    kw_embo, kw_emdash, kw_emfblip, kw_endash, kw_endnhere, kw_expnd,
    kw_expndtw, kw_f, kw_facingp, kw_falt, kw_fcharset, kw_fdecor,
    // An example of such a range: kw_fi, 151, is the two-letter word itself, and kw_field to
    // kw_filetbl, 152 to 154, are the longer words the lexer compares for the prefix "fi".
    kw_fet, kw_fi, kw_field, kw_file, kw_filetbl, kw_fldinst,
    kw_fldrslt, kw_fmodern, kw_fn, kw_fnetwork, kw_fnil, kw_fontemb,
    kw_fontfile, kw_fonttbl, kw_footer, kw_footerf, kw_footerl, kw_footerr,
    kw_footery, kw_footnote, kw_fprq, kw_froman, kw_fs, kw_fscript,
    kw_fswiss, kw_ftnalt, kw_ftnbj, kw_ftncn, kw_ftnnalc, kw_ftnnar,
    kw_ftnnauc, kw_ftnnchi, kw_ftnnrlc, kw_ftnnruc, kw_ftnrestart, kw_ftnrstcont,
    kw_ftnrstpg, kw_ftnsep, kw_ftnsepc, kw_ftnstart, kw_ftntj, kw_generator,
    kw_green, kw_header, kw_headerf, kw_headerl, kw_headerr, kw_headery,
    kw_highlight, kw_hr, kw_htmautsp, kw_hyphauto, kw_hyphcaps, kw_hyphconsec,
    kw_hyphhotz, kw_hyphpar, kw_i, kw_ilvl, kw_impr, kw_info,
    kw_intbl, kw_ixe, kw_jclisttab, kw_jpegblip, kw_jpegdata, kw_keep,
    kw_keepn, kw_keepnoff, kw_keepoff, kw_kerning, kw_keycode, kw_keywords,
    kw_landscape, kw_lang, kw_ldblquote, kw_levelfollow, kw_leveljc, kw_levellegal,
    kw_levelnfc, kw_levelnorestart, kw_levelnumbers, kw_levelpicture, kw_levelstartat, kw_leveltext,
    kw_lfolevel, kw_li, kw_line, kw_linebetcol, kw_linecont, kw_linemod,
    kw_lineppage, kw_linerestart, kw_linestarts, kw_linex, kw_list, kw_listhybrid,
    kw_listid, kw_listlevel, kw_listoverride, kw_listoverridecount, kw_listoverridestartat, kw_listoverridetable,
    kw_listpicture, kw_listsimple, kw_listtable, kw_listtext, kw_lndscpsxn, kw_lquote,
    kw_ls, kw_mac, kw_manager, kw_margb, kw_margbsxn, kw_margl,
    kw_marglsxn, kw_margmirror, kw_margr, kw_margrsxn, kw_margt, kw_margtsxn,
    kw_min, kw_mo, kw_nextfile, kw_nofchars, kw_nofcharsws, kw_nofpages,
    kw_nofwords, kw_noline, kw_nonshppict, kw_nosupersub, kw_nowidctlpar, kw_objalias,
    kw_objclass, kw_objdata, kw_object, kw_objname, kw_objsect, kw_objtime,
    kw_operator, kw_outl, kw_outlinelevel, kw_page, kw_pagebb, kw_pagebboff,
    kw_paperh, kw_paperw, kw_par, kw_pard, kw_pghsxn, kw_pgncont,
    kw_pgndec, kw_pgnlcltr, kw_pgnlcrm, kw_pgnrestart, kw_pgnstarts, kw_pgnucltr,
    kw_pgnucrm, kw_pgwsxn, kw_pich, kw_pichgoal, kw_picprop, kw_picscalex,
    kw_picscaley, kw_pict, kw_picw, kw_picwgoal, kw_plain, kw_pn,
    kw_pnf, kw_pngblip, kw_pnhang, kw_pnindent, kw_pnlvl, kw_pnlvlblt,
    kw_pnprev, kw_pnseclvl, kw_pnstart, kw_pntext, kw_pntxta, kw_pntxtb,
    kw_printim, kw_private1, kw_qc, kw_qj, kw_ql, kw_qr,
    kw_rdblquote, kw_red, kw_result, kw_revtbl, kw_revtim, kw_ri,
    kw_row, kw_rquote, kw_rxe, kw_s, kw_sa, kw_saauto,
    kw_saftnnalc, kw_saftnnar, kw_saftnnauc, kw_saftnnchi, kw_saftnnrlc, kw_saftnnruc,
    kw_saftnrestart, kw_saftnrstcont, kw_saftnstart, kw_sb, kw_sbasedon, kw_sbauto,
    kw_sbkcol, kw_sbkeven, kw_sbknone, kw_sbkodd, kw_sbkpage, kw_scaps,
    kw_sec, kw_sect, kw_sectd, kw_sectfullsaved, kw_sftnbj, kw_sftnnalc,
    kw_sftnnar, kw_sftnnauc, kw_sftnnchi, kw_sftnnrlc, kw_sftnnruc, kw_sftnrestart,
    kw_sftnrstcont, kw_sftnrstpg, kw_sftnstart, kw_sftntj, kw_shad, kw_shading,
    kw_shift, kw_shp, kw_shpbottom, kw_shpbottompg, kw_shpfhdr, kw_shpinst,
    kw_shpleft, kw_shpleftpg, kw_shppict, kw_shpright, kw_shprightpg, kw_shprslt,
    kw_shpsel, kw_shptop, kw_shptoppg, kw_shptxt, kw_shpwr, kw_shpwrk,
    kw_shpz, kw_sl, kw_slmult, kw_sn, kw_snext, kw_sp,
    kw_stloverrides, kw_strike, kw_striked, kw_stylesheet, kw_sub, kw_subject,
    kw_super, kw_sv, kw_svgdata, kw_tab, kw_tb, kw_tblseltype,
    kw_tc, kw_template, kw_title, kw_titlepg, kw_tldot, kw_tlhyph,
    kw_tlul, kw_tqc, kw_tqdec, kw_tqr, kw_trbrdrb, kw_trbrdrh,
    kw_trbrdrl, kw_trbrdrr, kw_trbrdrt, kw_trbrdrv, kw_trcbpat, kw_trcfpat,
    kw_trftswidth, kw_trgaph, kw_trhdr, kw_trkeep, kw_trleft, kw_trowd,
    kw_trpaddb, kw_trpaddfb, kw_trpaddfl, kw_trpaddfr, kw_trpaddft, kw_trpaddl,
    kw_trpaddr, kw_trpaddt, kw_trqc, kw_trql, kw_trqr, kw_trrh,
    // kw_u carries one UTF-16 unit as a signed parameter, so values above 32767 arrive negative:
    // -4064 is 65536 - 4064 = 61472, or 0xF020.
    kw_trshdng, kw_trwwidth, kw_tx, kw_txe, kw_u, kw_uc,
    kw_ud, kw_ul, kw_ulc, kw_uld, kw_uldash, kw_uldashd,
    kw_uldashdd, kw_uldb, kw_ulhwave, kw_ulldash, kw_ulnone, kw_ulth,
    kw_ulthd, kw_ulthdash, kw_ulthdashd, kw_ulthdashdd, kw_ulthldash, kw_ululdbwave,
    // kw_upr wraps two groups with the same text, first the 8-bit form and then the Unicode form
    // under kw_ud; the reader takes the second.
    kw_ulw, kw_ulwave, kw_up, kw_upr, kw_useltbaln, kw_version,
    kw_viewscale, kw_viewzk, kw_widctlpar, kw_widowctrl, kw_wmetafile, kw_wrttarg,
    kw_wrttargrelto, kw_wrttargtype, kw_xe, kw_yr, kw_yxe, kw_zoomtofitpage,
};
// Stops the build when a name is added or removed without adjusting the count. It looks at the
// last index alone, so the order of the names still has to be compared with RtfKeywords by hand.
static_assert(kw_zoomtofitpage == RtfKeywordCount - 1);

// Sizes of the two index lists below; change them together with the entries.
constexpr int32_t RtfDestinationCount = 104;
constexpr int32_t RtfListLevelWordCount = 71;
// Keyword indices, ascending.
extern const int16_t RtfDestinationWords[RtfDestinationCount];
// int16_t is wide enough for both lists, as the highest index is 497.
extern const int16_t RtfListLevelWords[RtfListLevelWordCount];

// A group starting with this word is a destination.
bool IsRtfDestinationWord(int32_t keyword);
// Honoured inside {\listlevel} besides the level's own words.
bool IsRtfListLevelWord(int32_t keyword);
