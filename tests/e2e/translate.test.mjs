import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from './harness.mjs';
import { fixtureForFile } from './perFile.mjs';

const fixture = fixtureForFile();

// Loads Endchan's Russian board through the page, picks the first opening post
// written in Cyrillic and translates it to English, twice.
const TRANSLATE = `
  const done = arguments[arguments.length - 1];
  (async () => {
    const data = window.__DW_TEST_DATA__;
    const reader = window.__DW_TEST_READER__;
    const catalog = await data.fetchCatalogThreads('ru', true, 'endchan');
    const post = catalog.find((p) => typeof p.cleanText === 'string' && /[\\u0400-\\u04ff]/.test(p.cleanText));
    if (!post) return { message: 'no Cyrillic post in the catalog' };
    const auto = reader.shouldAutoTranslate(post.cleanText, 'en', 'endchan');
    const result = await reader.translateText(post.cleanText, { targetLanguage: 'en' });
    const again = await reader.translateText(post.cleanText, { targetLanguage: 'en' });
    return { text: post.cleanText, auto, result, same: again === result };
  })().then(done, (e) => done({ message: String(e && e.message || e) }));
`;

test('the page translates a fixture post through the native HTTP service, once', async () => {
  const app = await launchApp();
  try {
    const { session } = app;
    await session.waitFor('return !!window.__DW_TEST_READER__ && !!window.__DW_TEST_DATA__');
    await fixture.post('reset');
    const r = await session.executeAsync(TRANSLATE);
    assert.equal(r.message, undefined, r.message);
    assert.equal(r.auto, true, 'Cyrillic text is translated to English without being asked');
    assert.equal(r.result.originalText, r.text);
    assert.equal(r.result.sourceLanguage, 'ru');
    assert.equal(r.result.targetLanguage, 'en');
    assert.ok(r.result.translatedText && r.result.translatedText !== r.text, r.result.translatedText);
    assert.doesNotMatch(r.result.translatedText, /[\u0400-\u04ff]{4,}/, 'the words known to the fixture are translated');
    assert.equal(r.same, true, 'the second call is answered from the cache');
    const { entries } = await (await fetch(`${fixture.control}/log?service=translate`)).json();
    assert.equal(entries.length, 1, JSON.stringify(entries));
    const query = new URL(entries[0].url, 'http://x').searchParams;
    assert.deepEqual([...query.keys()], ['client', 'sl', 'tl', 'dt', 'q']);
    assert.equal(query.get('q'), r.text.trim());
    assert.match(entries[0].url, /&q=[^&]*\+/, 'spaces travel as "+"');
  } finally {
    await app.close();
  }
});
