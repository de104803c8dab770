import { useCallback, useEffect, useRef, useState } from 'react';
import { shouldAutoTranslate, translateText, type TranslationResult } from '../translation/translationService';

export interface PostTranslationInputs {
  postNo: number;
  /** The comment as plain text. */
  text: string;
  targetLanguage: string;
  detectedLanguage: string | undefined;
  japaneseOn2chan: boolean;
  autoTranslate: boolean;
  sourceId: string;
}

export interface PostTranslation {
  translation: TranslationResult | null;
  showing: boolean;
  translating: boolean;
  error: string | null;
  /** The translate button: show the original, show the held translation, or ask for one. */
  toggle(): void;
}

const messageOf = (e: unknown) => (e instanceof Error && e.message ? e.message : 'Translation failed.');

/** A post card's translation: on demand, or at once while automatic translation applies. */
export function usePostTranslation(inputs: PostTranslationInputs): PostTranslation {
  const { postNo, text, targetLanguage, detectedLanguage, japaneseOn2chan, autoTranslate, sourceId } = inputs;
  const [translation, setTranslation] = useState<TranslationResult | null>(null);
  const [showing, setShowing] = useState(false);
  const [translating, setTranslating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The request whose answer counts (0: none). A request that is superseded or abandoned is answered
  // into nothing; whoever drops the live request ends its translating state.
  const live = useRef(0);
  const lastId = useRef(0);
  const abandon = useCallback((id?: number) => {
    if (id !== undefined && live.current !== id) return;
    live.current = 0;
    setTranslating(false);
  }, []);

  // A new post, text or target language starts over.
  const currentKey = `${postNo}\n${targetLanguage}\n${text}`;
  const [resetKey, setResetKey] = useState(currentKey);
  if (resetKey !== currentKey) {
    setResetKey(currentKey);
    setTranslation(null);
    setShowing(false);
    setTranslating(false);
    setError(null);
  }
  // ... and drops whatever request was made for the old one (its answer would be for other text).
  useEffect(() => () => abandon(), [resetKey, abandon]);

  const request = useCallback((): number => {
    const id = ++lastId.current;
    live.current = id;
    setTranslating(true);
    setError(null);
    const sourceLanguage = japaneseOn2chan ? 'ja' : detectedLanguage;
    const settle = (apply: () => void) => {
      if (live.current !== id) return;
      live.current = 0;
      apply();
      setTranslating(false);
    };
    translateText(text, { targetLanguage, sourceLanguage }).then(
      (result) =>
        settle(() => {
          setTranslation(result);
          setShowing(true);
        }),
      (e: unknown) => settle(() => setError(messageOf(e))),
    );
    return id;
  }, [text, targetLanguage, detectedLanguage, japaneseOn2chan]);

  const held = translation !== null;
  const autoApplies = autoTranslate && text !== '' && !held && shouldAutoTranslate(text, targetLanguage, sourceId);
  useEffect(() => {
    if (!autoApplies) return;
    const id = request();
    // Inputs changed before the answer: forget it, and translating ends. A request of the button is
    // not the automatic one's to drop.
    return () => abandon(id);
  }, [autoApplies, request, sourceId, postNo, abandon]);

  const toggle = useCallback(() => {
    if (showing) return setShowing(false);
    if (translation) return setShowing(true);
    if (!text || translating) return;
    request();
  }, [showing, translation, text, translating, request]);

  return { translation, showing, translating, error, toggle };
}
