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
  // Every request carries the generation it was made in; answers of older generations are ignored.
  const generation = useRef(0);

  // A new post, text or target language starts over.
  const [resetKey, setResetKey] = useState(`${postNo}\n${targetLanguage}\n${text}`);
  const currentKey = `${postNo}\n${targetLanguage}\n${text}`;
  if (resetKey !== currentKey) {
    setResetKey(currentKey);
    setTranslation(null);
    setShowing(false);
    setTranslating(false);
    setError(null);
  }

  const request = useCallback(
    (gen: number) => {
      setTranslating(true);
      setError(null);
      const sourceLanguage = japaneseOn2chan ? 'ja' : detectedLanguage;
      translateText(text, { targetLanguage, sourceLanguage }).then(
        (result) => {
          if (generation.current !== gen) return;
          setTranslation(result);
          setShowing(true);
          setTranslating(false);
        },
        (e: unknown) => {
          if (generation.current !== gen) return;
          setError(messageOf(e));
          setTranslating(false);
        },
      );
    },
    [text, targetLanguage, detectedLanguage, japaneseOn2chan],
  );

  const held = translation !== null;
  const autoApplies = autoTranslate && text !== '' && !held && shouldAutoTranslate(text, targetLanguage, sourceId);
  useEffect(() => {
    const gen = ++generation.current;
    if (autoApplies) request(gen);
    return () => {
      // Inputs changed before the answer: forget it, and translating ends.
      if (generation.current === gen) {
        generation.current += 1;
        setTranslating(false);
      }
    };
  }, [autoApplies, request, sourceId, postNo]);

  const toggle = useCallback(() => {
    if (showing) return setShowing(false);
    if (translation) return setShowing(true);
    if (!text || translating) return;
    request(++generation.current);
  }, [showing, translation, text, translating, request]);

  return { translation, showing, translating, error, toggle };
}
